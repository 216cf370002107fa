#ifndef VEXIL_SAT_MINISATSOLVER_H
#define VEXIL_SAT_MINISATSOLVER_H

#include "sat/ClauseStoreSolver.h"

namespace Minisat {
class SimpSolver;
}

// Clause groups over MiniSat's simplifying solver, with its preprocessing off:
// variable elimination is barred anyway by the frozen marks, and the
// subsumption and strengthening left cost more than they saved on every bench
// family and corpus controller (20 to 45 % of the run in backward subsumption
// before searches dominated by propagation).
class MiniSatSolver : public ClauseStoreSolver {
public:
    MiniSatSolver();
    ~MiniSatSolver() override;
    MiniSatSolver(const MiniSatSolver&) = delete;
    MiniSatSolver& operator=(const MiniSatSolver&) = delete;

    SolveResult solve() override;
    int value(int variable) override;

protected:
    void replaceEngine() override;
    int addEngineVariable(bool decision, bool frozen) override;
    void setEngineFrozen(int engineVariable, bool frozen) override;
    void addEngineClause(unsigned n, const int* literals) override;
    bool lastingUnitsInEngine() const override { return true; }

private:
    Minisat::SimpSolver& liveEngine();

    Minisat::SimpSolver* engine;  // owned; null until a variable, a clause or a solve needs it
    GrowableArray<int> units;  // scratch of solve
};

#endif
