/*
 * Turns clauses and gates over named variable groups into clauses of a SAT back-end and reads
 * models back. Added clauses end in addRawClause, which creates a solver variable when a literal's
 * variable is first used; constants, tautologies and repeats are dealt with before that. Gate
 * builders return a literal for the result and put its definition into the given clause group, so
 * a new gate variable is unconstrained by that definition once the group is renewed.
 * enumerateMaximal solves repeatedly, blocks each model and keeps the vectors that no later model
 * covers.
 */
#include "sat/CnfInstance.h"

#include <utility>

#include "report/Format.h"
#include "report/Messages.h"
#include "sat/SetTrie.h"

VariableGroup::VariableGroup(const char* groupName, uint32_t groupSize)
    : name(groupName), size(groupSize), variables(groupSize), gates(groupSize) {
    // 0 means no solver variable yet; addRawClause fills it in.
    for (uint32_t i = 0; i < groupSize; i++) variables.append(0);
    for (uint32_t i = 0; i < groupSize; i++) gates.append(0);
}

CnfInstance::CnfInstance(unsigned solverNumber) : backEnd(createSatSolver(solverNumber)) {
    if (!backEnd) failFatal("unknown SAT solver number %u", solverNumber);
    allocateStandingGroups();
}

CnfInstance::~CnfInstance() {
    destroyVariableGroups();
    delete backEnd;
}

// The formula and the blocking clauses stay for the instance's life: their unit
// clauses can go into the engine instead of being assumed at every solve.
static bool isLastingSlot(uint32_t k) { return k == FormulaSlot || k == BlockingSlot; }

void CnfInstance::allocateStandingGroups() {
    assert(clauseGroups.count == 0);
    for (uint32_t k = 0; k < StandingSlots; k++) {
        // A slot keeps its index for the instance's life, while renewGroup may put another group
        // id into it.
        clauseGroups.append(backEnd->allocateGroup());
        if (isLastingSlot(k)) backEnd->markLasting(clauseGroups[k]);
    }
}

void CnfInstance::destroyVariableGroups() { variableGroups.clearOwned(); }

void CnfInstance::reset() {
    destroyVariableGroups();
    numberedGroupCounter = 0;
    poolGroup = -1;
    poolNext = 0;
    // Emptied before allocateStandingGroups, which expects no slots; the old ids end with the
    // back-end's reset.
    clauseGroups.clear();
    backEnd->reset();
    allocateStandingGroups();
}

uint32_t CnfInstance::addVariableGroup(const char* name, uint32_t size) {
    variableGroups.append(new VariableGroup(name, size));
    return variableGroups.count - 1;
}

uint32_t CnfInstance::addNumberedGroup(const char* prefix, uint32_t size) {
    std::string name;
    assignFormatted(name, "%s%u", prefix, numberedGroupCounter++);
    return addVariableGroup(name.c_str(), size);
}

Literal CnfInstance::freshVariable() {
    // poolNext is 0 both at the start and after a pool is used up, so one test covers both, and a
    // group is made only when a variable is asked for.
    if (poolNext == 0) poolGroup = static_cast<int>(addNumberedGroup("auxiliary", PoolGroupSize));
    Literal z = makeLiteral(static_cast<uint32_t>(poolGroup), poolNext);
    if (++poolNext == PoolGroupSize) poolNext = 0;
    return z;
}

Literal CnfInstance::gateVariable() {
    Literal z = freshVariable();
    // Must be set before the literal first reaches addRawClause, which reads the mark only when it
    // creates the solver variable.
    variableGroups[z.groupIndex()]->gates[z.index] = 1;
    return z;
}

int CnfInstance::solverVariable(Literal a) const {
    return variableGroups[a.groupIndex()]->variables[a.index];
}

void CnfInstance::addRawClause(const LiteralList& list, ClauseGroup g) {
    rawLiterals.clear();
    rawLiterals.reserve(list.count);
    for (const Literal& a : list) {
        assert(!a.isConstant() && a.groupIndex() < variableGroups.count);
        VariableGroup& group = *variableGroups[a.groupIndex()];
        assert(a.index < group.size);
        int& v = group.variables[a.index];
        if (v == 0) {
            v = backEnd->newVariable(group.gates[a.index] != 0);
            // Frozen at once, because later clauses may mention the variable after a solve has
            // simplified the formula.
            backEnd->setFrozen(v, true);
        }
        // Solver variable 5 gives 10, its negation 11.
        rawLiterals.append(2 * v + (a.isNegated() ? 1 : 0));
    }
    backEnd->addClause(rawLiterals.count, rawLiterals.data, g);
}

void CnfInstance::addClause(const LiteralList& list, ClauseGroup g) {
    normalised = list;
    uint32_t trueCount, falseCount;
    normaliseClause(normalised, trueCount, falseCount);
    // A true literal, or x together with ~x, satisfies the clause, so nothing is added. A list of
    // false literals alone comes down to the empty clause, which is added and makes the instance
    // unsatisfiable.
    if (trueCount > 0 || hasComplementaryPair(normalised)) return;
    normalised.removeRepeats();
    addRawClause(normalised, g);
}

void CnfInstance::addUnit(Literal a, ClauseGroup g) {
    shortClause.clear();
    shortClause.append(a);
    addClause(shortClause, g);
}

// Two literals of variables: addClause's normalisation without its copy and sort.
void CnfInstance::addBinary(Literal a, Literal b, ClauseGroup g) {
    shortClause.clear();
    if (a.isConstant() || b.isConstant() || a.isUninitialized() || b.isUninitialized()) {
        shortClause.append(a);
        shortClause.append(b);
        addClause(shortClause, g);
        return;
    }
    // x or ~x adds nothing; x or x goes in as the unit x below.
    if (a == ~b) return;
    if (compareLiterals(b, a) < 0) std::swap(a, b);
    shortClause.append(a);
    if (b != a) shortClause.append(b);
    addRawClause(shortClause, g);
}

void CnfInstance::addImplication(Literal a, Literal b, ClauseGroup g) { addBinary(~a, b, g); }

void CnfInstance::addEmptyClause(ClauseGroup g) { addClause(LiteralList(), g); }

void CnfInstance::addEquivalence(Literal a, Literal b, ClauseGroup g) {
    if (a == b) return;
    if (a == ~b) {
        // No assignment makes a literal equal its negation; the contradiction belongs to g and
        // leaves with it.
        addEmptyClause(g);
    } else if (a.isTrue()) {
        addUnit(b, g);
    } else if (a.isFalse()) {
        addUnit(~b, g);
    } else if (b.isTrue()) {
        addUnit(a, g);
    } else if (b.isFalse()) {
        addUnit(~a, g);
    } else {
        addImplication(a, b, g);
        addImplication(b, a, g);
    }
}

// z -> x for every x, and (all x) -> z; or the dual with every sign flipped.
Literal CnfInstance::andOf(const LiteralList& list, ClauseGroup g) {
    LiteralList inputs(list);
    uint32_t trueCount, falseCount;
    normaliseClause(inputs, trueCount, falseCount);
    // One false input, or x with ~x, settles the conjunction without a gate; true inputs have no
    // effect on it.
    if (falseCount > 0 || hasComplementaryPair(inputs)) return LiteralFalse;
    inputs.removeRepeats();
    if (inputs.count == 0) return LiteralTrue;
    if (inputs.count == 1) return inputs[0];
    // Inputs x and y give (~z, x), (~z, y) and (~x, ~y, z), so n inputs take n + 1 clauses. They
    // can go in raw: the inputs are simplified and z is new.
    Literal z = gateVariable();
    LiteralList clause(inputs.count + 1);
    for (const Literal& x : inputs) {
        clause.clear();
        clause.append(~z);
        clause.append(x);
        addRawClause(clause, g);
    }
    clause.clear();
    for (const Literal& x : inputs) clause.append(~x);
    clause.append(z);
    addRawClause(clause, g);
    return z;
}

Literal CnfInstance::orOf(const LiteralList& list, ClauseGroup g) {
    LiteralList inputs(list);
    uint32_t trueCount, falseCount;
    normaliseClause(inputs, trueCount, falseCount);
    if (trueCount > 0 || hasComplementaryPair(inputs)) return LiteralTrue;
    inputs.removeRepeats();
    if (inputs.count == 0) return LiteralFalse;
    if (inputs.count == 1) return inputs[0];
    // Inputs x and y give (z, ~x), (z, ~y) and (x, y, ~z).
    Literal z = gateVariable();
    LiteralList clause(inputs.count + 1);
    for (const Literal& x : inputs) {
        clause.clear();
        clause.append(z);
        clause.append(~x);
        addRawClause(clause, g);
    }
    clause.clear();
    for (const Literal& x : inputs) clause.append(x);
    clause.append(~z);
    addRawClause(clause, g);
    return z;
}

Literal CnfInstance::and2(Literal a, Literal b, ClauseGroup g) {
    LiteralList inputs(2);
    inputs.append(a);
    inputs.append(b);
    return andOf(inputs, g);
}

// A chain of two-input XOR gates over the normalised list.
Literal CnfInstance::xorOf(const LiteralList& list, ClauseGroup g) {
    LiteralList inputs(list);
    // The constant part of the sum is held in parity and applied by negating the final result,
    // which costs no gate.
    bool parity = normaliseParity(inputs);
    if (inputs.count == 0) return parity ? LiteralTrue : LiteralFalse;
    Literal acc = inputs[0];
    LiteralList clause(3);
    for (uint32_t i = 1; i < inputs.count; i++) {
        Literal x = inputs[i];
        Literal z = gateVariable();
        // Each row excludes the wrong z for one pair of input values: acc = 1, x = 1, z = 1 breaks
        // the first. Three inputs take two gates and 8 clauses.
        const Literal rows[4][3] = {{~acc, ~x, ~z}, {acc, x, ~z}, {~acc, x, z}, {acc, ~x, z}};
        for (const auto& row : rows) {
            clause.clear();
            for (const Literal& a : row) clause.append(a);
            addRawClause(clause, g);
        }
        acc = z;
    }
    return parity ? ~acc : acc;
}

Literal CnfInstance::xor2(Literal a, Literal b, ClauseGroup g) {
    LiteralList inputs(2);
    inputs.append(a);
    inputs.append(b);
    return xorOf(inputs, g);
}

void CnfInstance::atMostOne(const LiteralList& list, ClauseGroup g) {
    LiteralList sorted(list);
    uint32_t trueCount, falseCount;
    normaliseClause(sorted, trueCount, falseCount);
    if (trueCount > 1) {
        addEmptyClause(g);
        return;
    }
    // W: candidates of which at most one may hold; N: literals that must be false.
    LiteralList candidates, mustBeFalse;
    for (uint32_t i = 0; i < sorted.count;) {
        Literal x = sorted[i];
        uint32_t same = 0, opposite = 0;
        // Sorting has put both signs of a variable side by side. With x and ~x once each, exactly
        // one of them holds. With x, ~x, ~x, a true ~x would count twice, so ~x must be false and
        // x is the one that holds.
        for (; i < sorted.count && sorted[i].sameVariable(x); i++) {
            if (sorted[i] == x) same++;
            else opposite++;
        }
        if (opposite > 1 && same > 1) {
            addEmptyClause(g);
            return;
        }
        if (opposite == 0) {
            if (same == 1) candidates.append(x);
            else mustBeFalse.append(x);
        } else {
            if (opposite == 1 || same == 1) trueCount++;  // x or its negation holds anyway
            if (same > 1) mustBeFalse.append(x);
            if (opposite > 1) mustBeFalse.append(~x);
        }
    }
    // Tested again because variables with both signs have raised the count: x, ~x, y, ~y has two
    // true literals under any assignment.
    if (trueCount > 1) {
        addEmptyClause(g);
        return;
    }
    for (const Literal& y : mustBeFalse) addUnit(~y, g);
    // The one permitted true literal is already taken.
    if (trueCount == 1)
        for (const Literal& w : candidates) addUnit(~w, g);
    uint32_t n = candidates.count;
    if (n < 2) return;
    // Pairwise clauses need no extra variables but number n(n - 1) / 2. The chain below takes 4n -
    // 7 clauses and n - 2 gates: for n = 20, 73 clauses against 190. It reads candidates[2]
    // untested, so the limit must be at least 2.
    if (n <= PairwiseAtMostOneLimit) {
        for (uint32_t i = 0; i + 1 < n; i++)
            for (uint32_t j = i + 1; j < n; j++) addBinary(~candidates[i], ~candidates[j], g);
        return;
    }
    // s: none of the candidates before the current one holds.
    Literal s = and2(~candidates[0], ~candidates[1], g);
    addBinary(~candidates[0], ~candidates[1], g);
    addBinary(s, ~candidates[2], g);
    // With five candidates, k = 3 extends s by ~candidates[2] and k = 4 by ~candidates[3]. Each
    // clause says that candidate k holds only if s does, that is, if no earlier one holds.
    for (uint32_t k = 3; k < n; k++) {
        s = and2(s, ~candidates[k - 1], g);
        addBinary(s, ~candidates[k], g);
    }
}

bool CnfInstance::solve() {
    switch (backEnd->solve()) {
    case SolveSatisfiable: return true;
    case SolveUnsatisfiable: return false;
    // A failure also answers false; the raised ErrorLevel tells it from an unsatisfiable instance.
    default: reportError("error while solving a SAT instance"); return false;
    }
}

int CnfInstance::valueOf(Literal a) {
    if (a.isUninitialized()) return -2;
    if (a.isFalse()) return 0;
    if (a.isTrue()) return 1;
    int variable = solverVariable(a);
    // -2 means that no clause has used the variable, -1 that the back-end has no value for it;
    // neither is affected by the literal's sign.
    if (variable == 0) return -2;
    int v = backEnd->value(variable);
    if (v < -1 || v > 1) reportError("unknown variable value state");
    if (v == -1) return -1;
    if (a.isNegated()) return v == 0 ? 1 : 0;
    return v;
}

void CnfInstance::renewGroup(ClauseGroup g) {
    for (uint32_t k = 0; k < clauseGroups.count; k++) {
        if (clauseGroups[k] == g) {
            backEnd->deleteGroup(g);
            // The new id may differ from g, so callers must read the slot again. The lasting mark
            // belongs to the group, not the slot, and is set anew.
            clauseGroups[k] = backEnd->allocateGroup();
            if (isLastingSlot(k)) backEnd->markLasting(clauseGroups[k]);
            return;
        }
    }
    assert(!"renewGroup of a group that is not standing");
}

namespace {

// The vectors of enumerateMaximal with their ids in a trie of true positions.
struct KeptModels {
    TernaryVectorList* list;        // the result
    GrowableArray<uint32_t> idAt;   // per entry of list
    GrowableArray<uint32_t> entry;  // per id: its index in list while kept
    GrowableArray<uint8_t> gone;    // per id: covered by a later model
    SetTrie trie;
    GrowableArray<uint32_t> coveredIds, coveredAt;  // scratch

    // Removes the kept vectors that v covers (those whose true positions all hold
    // in inModel) as a walk by index would, in which a removed entry is replaced
    // by the last one and its index looked at again; then appends v.
    void add(TernaryVector* v, const GrowableArray<uint32_t>& anyPositions, const GrowableArray<uint8_t>& inModel) {
        coveredIds.clear();
        // v enters the trie only at the end, so this search cannot return v itself.
        trie.collectSubsets(inModel, coveredIds);
        coveredAt.clear();
        for (uint32_t id : coveredIds) {
            trie.erase(id);
            gone[id] = 1;
            coveredAt.append(entry[id]);
        }
        // Take four entries with 1 and 3 covered. At i = 1 the entry is deleted and entry 3 moves
        // in; it is gone too, so entry 2 replaces it. Two entries remain, and i = 3 is past the
        // end.
        coveredAt.sort(compareUnsigned);
        for (uint32_t i : coveredAt) {
            // Entries from the end that were covered have already left.
            while (i < list->count && gone[idAt[i]]) {
                assert(v->covers(*(*list)[i]));
                delete (*list)[i];
                (*list)[i] = list->last();
                idAt[i] = idAt.last();
                entry[idAt[i]] = i;
                list->pop();
                idAt.pop();
            }
        }
        // Ids are not reused: entry and gone grow with each model, while idAt shrinks and grows
        // with list.
        uint32_t id = gone.count;
        entry.append(list->count);
        gone.append(0);
        idAt.append(id);
        list->append(v);
        trie.insert(anyPositions, id);
    }
};

}  // namespace

// Every model's vector is kept until a later model covers it; the blocking
// clause of each model keeps later models from being covered by it.
TernaryVectorList* CnfInstance::enumerateMaximal(const LiteralList& L, ClauseGroup g, const ModelProgress& progress) {
    KeptModels kept;
    kept.list = new TernaryVectorList();
    LiteralList blocking(L.count);
    GrowableArray<uint32_t> anyPositions(L.count);
    GrowableArray<uint8_t> inModel(L.count);
    for (uint32_t i = 0; i < L.count; i++) inModel.append(0);
    uint64_t models = 0;
    while (solve()) {
        TernaryVector* v = new TernaryVector(L.count);
        blocking.clear();
        anyPositions.clear();
        for (uint32_t i = 0; i < L.count; i++) {
            // Only a definite 0 counts as not holding; a literal without a value (-1) or without a
            // solver variable (-2) leaves its position open.
            inModel[i] = L[i].isUninitialized() || valueOf(L[i]) != 0;
            if (inModel[i]) {
                v->setAny(i);
                anyPositions.append(i);
            } else {
                v->setValue(i, 0);
                // For three literals with values 1, 0, 1 the clause is just L[1]: a later model
                // must make it true, so it cannot be covered by this one.
                blocking.append(L[i]);
            }
        }
        kept.add(v, anyPositions, inModel);
        if (progress) progress(++models);
        // Every position holds, so v covers any other vector and nothing is left to find.
        if (blocking.count == 0) break;
        // Not the raw form, since L may hold a constant false literal, which must drop out first.
        // The clauses remain in g after the return and restrict later solves until g is renewed.
        addClause(blocking, g);
    }
    // The caller takes over the list and its vectors.
    return kept.list;
}
