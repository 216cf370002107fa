/*
 * Stores clauses so that an engine can be rebuilt, with occurrence counts that decide which
 * variables the engine gets. Adding a clause creates missing engine variables, counts its literals
 * and files it by length: empty, unit or long. Deleting a group takes its counts back, compacts
 * the unit list and, if a clause of the group reached the engine, replaces the engine and replays
 * the stored clauses. Traversal visits the same three kinds in turn with one shared cursor; a
 * rebuild uses that cursor too, so deleting a group can end a caller's traversal.
 */
#include "sat/ClauseStoreSolver.h"

#include <cassert>

static int compareAsUnsigned(const int& a, const int& b) {
    return compareUnsigned(static_cast<uint32_t>(a), static_cast<uint32_t>(b));
}

ClauseStoreSolver::~ClauseStoreSolver() { groups.clearOwned(); }

int ClauseStoreSolver::newVariable(bool noDecision) {
    variables.append(StoredVar{static_cast<uint8_t>(noDecision ? FlagNoDecision : 0), 0, 0});
    return static_cast<int>(variables.count);
}

void ClauseStoreSolver::setFrozen(int variable, bool frozen) {
    assert(variable >= 1 && static_cast<uint32_t>(variable) <= variables.count);
    StoredVar& v = variables[variable - 1];
    if (frozen) v.flags |= FlagFrozen;
    else v.flags &= static_cast<uint8_t>(~FlagFrozen);
    // Without an engine variable only the flag changes; createEngineVariable passes it on later.
    if (v.engineVariable) setEngineFrozen(v.engineVariable, frozen);
}

void ClauseStoreSolver::createEngineVariable(int variable) {
    StoredVar& v = variables[variable - 1];
    v.engineVariable = addEngineVariable(!(v.flags & FlagNoDecision), (v.flags & FlagFrozen) != 0);
    assert(v.engineVariable > 0);
}

int ClauseStoreSolver::allocateGroup() {
    for (uint32_t g = 0; g < groups.count; g++) {
        // The lowest free id is reused, so an id kept after deleteGroup may come to name another
        // group.
        if (!groups[g]) {
            groups[g] = new GroupClauses();
            return static_cast<int>(g);
        }
    }
    groups.append(new GroupClauses());
    return static_cast<int>(groups.count - 1);
}

void ClauseStoreSolver::markLasting(int group) {
    assert(isAllocated(group));
    groups[group]->lasting = true;
}

void ClauseStoreSolver::addClause(unsigned n, const int* literals, int group) {
    assert(isAllocated(group));
    for (unsigned i = 0; i < n; i++) {
        int v = literals[i] >> 1;
        assert(v >= 1 && static_cast<uint32_t>(v) <= variables.count);
        if (!variables[v - 1].engineVariable) createEngineVariable(v);
        // A literal repeated in the clause counts each time; deletion walks the same stored
        // literals, so the counts balance.
        addOccurrence(literals[i]);
    }
    clauseCount++;
    literalCount += n;
    GroupClauses& g = *groups[group];
    if (n == 0) {
        emptyClauses.append(group);
    } else if (n == 1) {
        if (g.units++ == 0) g.firstUnit = unitClauses.count;
        // Must come before the append: count is then the index of the pair about to be added.
        if (!unitsInEngine(group) && noAssumedUnit()) firstAssumedUnit = unitClauses.count;
        unitClauses.append(group);
        unitClauses.append(literals[0]);
        if (unitsInEngine(group)) addEngineClause(1, literals);
    } else if (g.lasting) {
        g.engineOnlyClauses++;
        g.engineOnlyLiterals += n;
        addEngineClause(n, literals);
    } else {
        // Literals 6 and 9 are stored as 2, 6, 9.
        g.clauses.reserve(n + 1);
        g.clauses.append(static_cast<int>(n));
        for (unsigned i = 0; i < n; i++) g.clauses.append(literals[i]);
        addEngineClause(n, literals);
    }
}

void ClauseStoreSolver::addOccurrence(int literal) {
    if (variables[(literal >> 1) - 1].occurrences++ == 0) usedVariables++;
}

void ClauseStoreSolver::dropOccurrence(int literal) {
    int& occurrences = variables[(literal >> 1) - 1].occurrences;
    assert(occurrences > 0);
    if (--occurrences == 0) usedVariables--;
}

// A group whose clauses reached the engine can only leave it with the engine.
void ClauseStoreSolver::deleteGroup(int group) {
    assert(isAllocated(group));
    GroupClauses& deleted = *groups[group];
    // Units are judged in the loop below: assumed ones never entered the engine and need no
    // rebuild.
    bool inEngine = deleted.clauses.count > 0 || deleted.engineOnlyClauses > 0;
    uint32_t before = emptyClauses.count;
    emptyClauses.sort(compareAsUnsigned);
    emptyClauses.removeValue(group, compareAsUnsigned);
    clauseCount -= before - emptyClauses.count;

    if (deleted.units > 0) {
        // Units before the group's first stay where they are; later ones move
        // down by at most the number removed, which keeps every lower bound valid.
        uint32_t from = deleted.firstUnit, kept = from;
        for (uint32_t i = from; i < unitClauses.count; i += 2) {
            if (unitClauses[i] == group) {
                if (unitsInEngine(group)) inEngine = true;
                clauseCount--;
                literalCount--;
                dropOccurrence(unitClauses[i + 1]);
            } else {
                unitClauses[kept++] = unitClauses[i];
                unitClauses[kept++] = unitClauses[i + 1];
            }
        }
        uint32_t removed = unitClauses.count - kept;
        assert(removed == 2 * deleted.units);
        unitClauses.truncate(kept);
        // With from = 4 and removed = 2, a bound of 10 becomes 8 and a bound of 6 becomes 4. No
        // bound drops below from, since nothing before it moved.
        auto lower = [&](uint32_t& bound) { bound = bound - from > removed ? bound - removed : from; };
        for (GroupClauses* g : groups)
            if (g && g != &deleted && g->firstUnit > from) lower(g->firstUnit);
        if (!noAssumedUnit() && firstAssumedUnit > from) lower(firstAssumedUnit);
        // No pair is left at or after the bound, so solves can skip the scan.
        if (firstAssumedUnit >= unitClauses.count) firstAssumedUnit = UINT32_MAX;
    }

    const GrowableArray<int>& clauses = deleted.clauses;
    for (uint32_t h = 0; h < clauses.count;) {
        int n = clauses[h];
        for (int i = 1; i <= n; i++) dropOccurrence(clauses[h + i]);
        clauseCount--;
        literalCount -= n;
        h += n + 1;
    }
    // Read out before the group is freed. The literals of engine-only clauses were not stored, so
    // their occurrences cannot be dropped one by one and need a recount.
    bool recount = deleted.engineOnlyClauses > 0;
    clauseCount -= deleted.engineOnlyClauses;
    literalCount -= deleted.engineOnlyLiterals;
    delete groups[group];
    groups[group] = nullptr;
    while (groups.count > 0 && !groups.last()) groups.pop();
    if (!inEngine) return;
    // The rebuild has only the kept clauses: no other lasting group may hold
    // long clauses in the engine alone. Not an assert only: breaking it would
    // silently drop clauses.
    for (const GroupClauses* g : groups)
        if (g && g->engineOnlyClauses > 0) {
            assert(!"a rebuild would lose the long clauses of a lasting group");
            std::abort();
        }
    // Must precede the rebuild, which picks the engine's variables by their occurrences.
    if (recount) recountOccurrences();
    rebuildEngine();
}

void ClauseStoreSolver::recountOccurrences() {
    for (StoredVar& v : variables) v.occurrences = 0;
    usedVariables = 0;
    for (uint32_t i = 0; i < unitClauses.count; i += 2) addOccurrence(unitClauses[i + 1]);
    for (const GroupClauses* g : groups) {
        if (!g) continue;
        for (uint32_t h = 0; h < g->clauses.count; h += static_cast<uint32_t>(g->clauses[h]) + 1)
            for (int i = 1; i <= g->clauses[h]; i++) addOccurrence(g->clauses[h + i]);
    }
}

// Variables that no stored clause mentions get no engine variable.
void ClauseStoreSolver::rebuildEngine() {
    replaceEngine();
    rebuilds++;
    for (uint32_t i = 0; i < variables.count; i++) {
        // Engine numbers may change here, so the old one is cleared even for a variable that gets
        // no new one.
        variables[i].engineVariable = 0;
        if (variables[i].occurrences > 0) createEngineVariable(static_cast<int>(i + 1));
    }
    for (unsigned h = firstClause(); h; h = nextClause(h)) {
        unsigned n = 0;
        const int* literals = clauseLiterals(h, &n);
        // Handle h of a unit is 1-based, so its pair starts at 2 * (h - 1); testing n first keeps
        // handles of other kinds from indexing unitClauses. Empty clauses and assumed units are
        // not replayed.
        bool lastingUnit = n == 1 && unitsInEngine(unitClauses[2 * (h - 1)]);
        if (n >= 2 || lastingUnit) addEngineClause(n, literals);
    }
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
    // Free ids and groups without long clauses are skipped, so nextClause can use groups[cursor -
    // 3] without a null test as long as that group is not deleted during the traversal.
    for (uint32_t g = cursor - 3; g < groups.count; g++) {
        if (groups[g] && groups[g]->clauses.count > 0) {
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
        const GrowableArray<int>& clauses = groups[cursor - 3]->clauses;
        // A handle is the index of the length entry plus 1. In 2, 6, 9, 3, ... handle 1 gives next
        // = 1 + 2 = 3, the index of the second length, so the next handle is 4.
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
        const GrowableArray<int>& clauses = groups[cursor - 3]->clauses;
        assert(handle >= 1 && handle <= clauses.count);
        *n = static_cast<unsigned>(clauses[handle - 1]);
        // The length sits at handle - 1, so the literals begin at handle. The pointer leads into
        // the store and must not be kept across a change to it.
        return &clauses[handle];
    }
    return nullptr;
}

void ClauseStoreSolver::reset() {
    // Group ids and variable numbers from before the reset are void; the rebuild and solve
    // counters run on.
    replaceEngine();
    variables.clear();
    emptyClauses.clear();
    unitClauses.clear();
    firstAssumedUnit = UINT32_MAX;
    groups.clearOwned();
    usedVariables = 0;
    clauseCount = 0;
    literalCount = 0;
    cursor = 0;
}

bool ClauseStoreSolver::collectAssumptions(GrowableArray<int>& units) const {
    units.clear();
    if (noAssumedUnit()) return true;
    for (uint32_t i = firstAssumedUnit; i < unitClauses.count; i += 2)
        if (!unitsInEngine(unitClauses[i])) units.append(unitClauses[i + 1]);
    // Sorting makes 2v and 2v + 1 neighbours, so one pass finds repeats and contradictions: 7, 6,
    // 6 becomes 6, 6, 7, the second 6 is skipped, and 6 ^ 7 = 1 answers false.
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
