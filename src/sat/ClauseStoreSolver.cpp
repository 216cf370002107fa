#include "sat/ClauseStoreSolver.h"

static int compareAsUnsigned(const int& a, const int& b) {
    return compareUnsigned(static_cast<uint32_t>(a), static_cast<uint32_t>(b));
}

ClauseStoreSolver::~ClauseStoreSolver() { groups.clearOwned(); }

int ClauseStoreSolver::newVariable(bool noDecision) {
    variables.append(StoredVar{static_cast<uint8_t>(noDecision ? FlagNoDecision : 0), 0, 0});
    return static_cast<int>(variables.count);
}

void ClauseStoreSolver::setFrozen(int variable, bool frozen) {
    StoredVar& v = variables[variable - 1];
    if (frozen) v.flags |= FlagFrozen;
    else v.flags &= static_cast<uint8_t>(~FlagFrozen);
}

int ClauseStoreSolver::allocateGroup() {
    for (uint32_t g = 0; g < groups.count; g++) {
        if (!groups[g]) {
            groups[g] = new GroupClauses();
            return static_cast<int>(g);
        }
    }
    groups.append(new GroupClauses());
    return static_cast<int>(groups.count - 1);
}

void ClauseStoreSolver::addClause(unsigned n, const int* literals, int group) {
    for (unsigned i = 0; i < n; i++)
        if (variables[(literals[i] >> 1) - 1].occurrences++ == 0) usedVariables++;
    clauseCount++;
    literalCount += n;
    if (n == 0) {
        emptyClauses.append(group);
    } else if (n == 1) {
        unitClauses.append(group);
        unitClauses.append(literals[0]);
    } else {
        GroupClauses& clauses = *groups[group];
        clauses.reserve(n + 1);
        clauses.append(static_cast<int>(n));
        for (unsigned i = 0; i < n; i++) clauses.append(literals[i]);
    }
}

void ClauseStoreSolver::dropOccurrence(int literal) {
    if (--variables[(literal >> 1) - 1].occurrences == 0) usedVariables--;
}

void ClauseStoreSolver::deleteGroup(int group) {
    uint32_t before = emptyClauses.count;
    emptyClauses.sort(compareAsUnsigned);
    emptyClauses.removeValue(group, compareAsUnsigned);
    clauseCount -= before - emptyClauses.count;

    uint32_t kept = 0;
    for (uint32_t i = 0; i < unitClauses.count; i += 2) {
        if (unitClauses[i] == group) {
            clauseCount--;
            literalCount--;
            dropOccurrence(unitClauses[i + 1]);
        } else {
            unitClauses[kept++] = unitClauses[i];
            unitClauses[kept++] = unitClauses[i + 1];
        }
    }
    unitClauses.truncate(kept);

    GroupClauses* clauses = groups[group];
    for (uint32_t h = 0; h < clauses->count;) {
        int n = (*clauses)[h];
        for (int i = 1; i <= n; i++) dropOccurrence((*clauses)[h + i]);
        clauseCount--;
        literalCount -= n;
        h += n + 1;
    }
    delete clauses;
    groups[group] = nullptr;
    while (groups.count > 0 && !groups.last()) groups.pop();
}

unsigned ClauseStoreSolver::seekClause() {
    if (cursor == 0) return 0;
    if (cursor == 1) {
        if (emptyClauses.count > 0) return 1;
        cursor = 2;
    }
    if (cursor == 2) {
        if (unitClauses.count > 0) return 1;
        cursor = 3;
    }
    for (uint32_t g = cursor - 3; g < groups.count; g++) {
        if (groups[g] && groups[g]->count > 0) {
            cursor = 3 + g;
            return 1;
        }
    }
    cursor = 0;
    return 0;
}

unsigned ClauseStoreSolver::firstClause() {
    cursor = 1;
    return seekClause();
}

unsigned ClauseStoreSolver::nextClause(unsigned handle) {
    if (cursor == 1) {
        if (handle < emptyClauses.count) return handle + 1;
        cursor = 2;
    } else if (cursor == 2) {
        if (handle < unitClauses.count / 2) return handle + 1;
        cursor = 3;
    } else if (cursor >= 3) {
        const GroupClauses& clauses = *groups[cursor - 3];
        unsigned next = handle + static_cast<unsigned>(clauses[handle - 1]);
        if (next < clauses.count) return next + 1;
        cursor++;
    }
    return seekClause();
}

const int* ClauseStoreSolver::clauseLiterals(unsigned handle, unsigned* n) {
    if (cursor == 1) {
        *n = 0;
        return nullptr;
    }
    if (cursor == 2) {
        *n = 1;
        return &unitClauses[2 * (handle - 1) + 1];
    }
    if (cursor >= 3) {
        const GroupClauses& clauses = *groups[cursor - 3];
        *n = static_cast<unsigned>(clauses[handle - 1]);
        return &clauses[handle];
    }
    return nullptr;
}

void ClauseStoreSolver::reset() {
    variables.clear();
    emptyClauses.clear();
    unitClauses.clear();
    groups.clearOwned();
    usedVariables = 0;
    clauseCount = 0;
    literalCount = 0;
    cursor = 0;
}

bool ClauseStoreSolver::collectUnitLiterals(GrowableArray<int>& units) const {
    units.clear();
    units.reserve(unitClauses.count / 2);
    for (uint32_t i = 1; i < unitClauses.count; i += 2) units.append(unitClauses[i]);
    units.sort(compareAsUnsigned);
    uint32_t kept = 0;
    for (uint32_t i = 0; i < units.count; i++) {
        if (kept > 0 && units[kept - 1] == units[i]) continue;
        if (kept > 0 && (units[kept - 1] ^ units[i]) == 1) return false;
        units[kept++] = units[i];
    }
    units.truncate(kept);
    return true;
}
