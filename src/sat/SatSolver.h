#ifndef VEXIL_SAT_SATSOLVER_H
#define VEXIL_SAT_SATSOLVER_H

// Abstract SAT back-end with clause groups.
// Variables are numbered from 1; a literal is 2*v + s with s = 1 for the negated
// literal. Clauses of any length (0 and 1 included) go into allocated groups.

typedef int SolveResult;
enum : int {
    SolveUnsatisfiable = 0,
    SolveSatisfiable = 1,
    SolveFailure = 2,  // the engine gave no answer
};

class SatSolver {
public:
    virtual ~SatSolver();
    // Creates the next variable; a noDecision variable is never branched on.
    virtual int newVariable(bool noDecision) = 0;
    // A frozen variable is never eliminated by preprocessing.
    virtual void setFrozen(int variable, bool frozen) = 0;
    // A free group id, or -1 when none is left.
    virtual int allocateGroup() = 0;
    // The group stays, as a rule, until reset; marked before it gets a clause.
    // Its clauses may live in the engine alone (unit clauses too, instead of
    // being assumed at each solve): deleting it costs an engine rebuild, and
    // while it holds clauses of two or more literals no other group whose
    // deletion needs a rebuild may be deleted. The mark ends with the group's id.
    virtual void markLasting(int group) = 0;
    // Removes every clause of the group and frees its id.
    virtual void deleteGroup(int group) = 0;
    // Adds a copy of the clause to the group.
    virtual void addClause(unsigned n, const int* literals, int group) = 0;
    // Walk over the kept clauses (not the long clauses of lasting groups, which
    // may live in the engine alone); handle 0 is no clause. A handle is valid
    // within one walk while no clause or group is added or removed.
    virtual unsigned firstClause() = 0;
    virtual unsigned nextClause(unsigned handle) = 0;
    virtual const int* clauseLiterals(unsigned handle, unsigned* n) = 0;
    // Forgets all variables, clauses and groups; numbering restarts at 1.
    virtual void reset() = 0;
    // Decides the conjunction of all stored clauses.
    virtual SolveResult solve() = 0;
    // After SolveSatisfiable: 1 true, 0 false, -1 unassigned or unknown to the engine.
    virtual int value(int variable) = 0;
    virtual unsigned numVariables() = 0;
    virtual unsigned numClauses() = 0;
    virtual unsigned numLiterals() = 0;
};

#endif
