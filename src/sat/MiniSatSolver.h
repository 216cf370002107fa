#ifndef VEXIL_SAT_MINISATSOLVER_H
#define VEXIL_SAT_MINISATSOLVER_H

#include "sat/ClauseStoreSolver.h"

namespace Minisat {
class SimpSolver;
}

// Clause groups over MiniSat's simplifying solver: long clauses go to the engine at
// once, unit clauses become assumptions at each solve, and deleting a group that
// held long clauses rebuilds the engine from the store.
class MiniSatSolver : public ClauseStoreSolver {
public:
    static constexpr unsigned PreprocessingLimit = 4000000;

    MiniSatSolver();
    ~MiniSatSolver() override;
    MiniSatSolver(const MiniSatSolver&) = delete;
    MiniSatSolver& operator=(const MiniSatSolver&) = delete;

    void setFrozen(int variable, bool frozen) override;
    void deleteGroup(int group) override;
    void addClause(unsigned n, const int* literals, int group) override;
    void reset() override;
    SolveResult solve() override;
    int value(int variable) override;
    virtual void addEngineClause(unsigned n, const int* literals);

    // Observation: engines rebuilt after a group deletion, and solves that reached
    // the engine, since construction.
    unsigned engineRebuilds() const { return rebuilds; }
    unsigned engineSolves() const { return solves; }

private:
    Minisat::SimpSolver* engine;  // owned
    unsigned rebuilds = 0;
    unsigned solves = 0;
    bool engineSimplified = false;  // the current engine has run its preprocessing
    GrowableArray<int> units;  // scratch of solve

    void createEngineVariable(int variable);
    void rebuildEngine();
};

#endif
