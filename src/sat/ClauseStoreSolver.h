#ifndef VEXIL_SAT_CLAUSESTORESOLVER_H
#define VEXIL_SAT_CLAUSESTORESOLVER_H

#include <cstdint>
#include <cstdlib>

#include "sat/SatSolver.h"
#include "util/GrowableArray.h"

// Keeps every clause itself, grouped, for back-ends whose engine has no clause groups.
class ClauseStoreSolver : public SatSolver {
public:
    ~ClauseStoreSolver() override;

    int newVariable(bool noDecision) override;
    void setFrozen(int variable, bool frozen) override;
    int allocateGroup() override;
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
    virtual unsigned seekClause();

protected:
    enum : uint8_t { FlagNoDecision = 1, FlagFrozen = 2 };
    struct StoredVar {
        uint8_t flags;
        int engineVariable;  // 0 = none yet, else engine index + 1
        int occurrences;     // literal occurrences in stored clauses
    };
    // Clauses of two or more literals, each stored as its length and its literals.
    typedef GrowableArray<int> GroupClauses;

    GrowableArray<StoredVar> variables;  // entry v - 1 for variable v
    GrowableArray<int> emptyClauses;     // group id of each empty clause
    GrowableArray<int> unitClauses;      // pairs (group id, literal)
    GrowableArray<GroupClauses*> groups; // owned; null = free id
    unsigned usedVariables = 0;          // variables with occurrences > 0
    unsigned clauseCount = 0;
    unsigned literalCount = 0;
    unsigned cursor = 0;  // 0 none, 1 empty clauses, 2 unit clauses, 3 + g group g

    // The literals of the stored unit clauses, ascending and without repeats; false
    // when two of them are a variable and its negation.
    bool collectUnitLiterals(GrowableArray<int>& units) const;
    bool groupHasLongClauses(int group) const {
        return group >= 0 && static_cast<uint32_t>(group) < groups.count && groups[group] &&
               groups[group]->count > 0;
    }

private:
    void dropOccurrence(int literal);
};

#endif
