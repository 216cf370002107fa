#ifndef VEXIL_SAT_CLAUSESTORESOLVER_H
#define VEXIL_SAT_CLAUSESTORESOLVER_H

#include <cstdint>
#include <cstdlib>

#include "sat/SatSolver.h"
#include "util/GrowableArray.h"

// Clause groups for back-ends whose engine has none. Long clauses go to the
// engine at once; unit clauses are kept here and assumed at each solve, except
// those of lasting groups when the engine takes them as clauses. Deleting a
// group whose clauses reached the engine rebuilds the engine from what is kept
// here, so only what a rebuild needs is kept: every empty and unit clause and
// the long clauses of the groups that are not lasting. The long clauses of a
// lasting group live in the engine alone; hence while one lasting group holds
// some, no other group whose deletion rebuilds the engine may be deleted
// (deleting that lasting group itself is fine). A derived class supplies the
// engine through the hooks below and creates its first engine in its
// constructor.
class ClauseStoreSolver : public SatSolver {
public:
    ~ClauseStoreSolver() override;

    int newVariable(bool noDecision) override;
    void setFrozen(int variable, bool frozen) override;
    int allocateGroup() override;
    void markLasting(int group) override;
    void deleteGroup(int group) override;
    void addClause(unsigned n, const int* literals, int group) override;
    unsigned firstClause() override;
    unsigned nextClause(unsigned handle) override;
    const int* clauseLiterals(unsigned handle, unsigned* n) override;
    void reset() override;
    unsigned numVariables() override { return usedVariables; }
    unsigned numClauses() override { return clauseCount; }
    unsigned numLiterals() override { return literalCount; }
    // Moves the cursor to the first section, from the current one on, that holds a
    // clause; returns 1 there, 0 when nothing is left.
    unsigned seekClause();

    // Observation: engines rebuilt after a group deletion, and solves that reached
    // the engine, since construction.
    unsigned engineRebuilds() const { return rebuilds; }
    unsigned engineSolves() const { return solves; }

protected:
    enum : uint8_t { FlagNoDecision = 1, FlagFrozen = 2 };
    struct StoredVar {
        uint8_t flags;
        int engineVariable;  // 0 = none yet, else engine index + 1
        int occurrences;     // literal occurrences in stored clauses
    };
    struct GroupClauses {
        GrowableArray<int> clauses;  // of two or more literals: each its length, then its literals
        bool lasting = false;        // its long clauses are in the engine only
        unsigned engineOnlyClauses = 0;   // long clauses of a lasting group, not kept here
        unsigned engineOnlyLiterals = 0;
        unsigned units = 0;          // its unit clauses in unitClauses
        uint32_t firstUnit = 0;      // no unit of it lies before this index of unitClauses
    };

    GrowableArray<StoredVar> variables;  // entry v - 1 for variable v
    GrowableArray<int> emptyClauses;     // group id of each empty clause
    GrowableArray<int> unitClauses;      // pairs (group id, literal)
    // No assumed unit (of a group whose units are not in the engine) lies
    // before this index of unitClauses: solves and renewals of a small group
    // added last only read the tail.
    uint32_t firstAssumedUnit = UINT32_MAX;  // UINT32_MAX: none
    GrowableArray<GroupClauses*> groups; // owned; null = free id
    unsigned usedVariables = 0;          // variables with occurrences > 0
    unsigned clauseCount = 0;
    unsigned literalCount = 0;
    unsigned cursor = 0;  // 0 none, 1 empty clauses, 2 unit clauses, 3 + g group g
    unsigned solves = 0;  // counted by the derived solve

    // Engine hooks. replaceEngine: drop the engine, make an empty one.
    // addEngineVariable: a new engine variable; returns its index + 1.
    // addEngineClause: the clause, in back-end literals, to the engine.
    virtual void replaceEngine() = 0;
    virtual int addEngineVariable(bool decision, bool frozen) = 0;
    virtual void setEngineFrozen(int engineVariable, bool frozen) = 0;
    virtual void addEngineClause(unsigned n, const int* literals) = 0;
    // Whether the unit clauses of lasting groups go to the engine as clauses
    // rather than being assumed at each solve.
    virtual bool lastingUnitsInEngine() const = 0;

    // The literals of the unit clauses that are assumed (not in the engine),
    // ascending and without repeats; false when two of them are a variable and
    // its negation.
    bool collectAssumptions(GrowableArray<int>& units) const;
    bool isAllocated(int group) const {
        return group >= 0 && static_cast<uint32_t>(group) < groups.count && groups[group];
    }
    bool unitsInEngine(int group) const { return groups[group]->lasting && lastingUnitsInEngine(); }
    bool noAssumedUnit() const { return firstAssumedUnit == UINT32_MAX; }

private:
    unsigned rebuilds = 0;

    void createEngineVariable(int variable);
    void addOccurrence(int literal);
    void dropOccurrence(int literal);
    // Occurrences from the kept clauses alone, once no group has clauses in the engine only.
    void recountOccurrences();
    void rebuildEngine();
};

#endif
