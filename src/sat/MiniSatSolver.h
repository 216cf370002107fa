#ifndef VEXIL_SAT_MINISATSOLVER_H
#define VEXIL_SAT_MINISATSOLVER_H

#include "sat/ClauseStoreSolver.h"

namespace Minisat {
class SimpSolver;
}

// Clause groups over MiniSat's simplifying solver.
class MiniSatSolver : public ClauseStoreSolver {
public:
    // MiniSat's preprocessing is off. Variable elimination is barred anyway by
    // the frozen marks; the subsumption and strengthening left cost more than
    // they saved on every bench family and corpus controller (20 to 45 % of the
    // run in backward subsumption before searches dominated by propagation).
    static constexpr bool Preprocessing = false;
    static constexpr unsigned PreprocessingLimit = 4000000;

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
    Minisat::SimpSolver* engine;  // owned
    bool engineSimplified = false;  // the current engine has run its preprocessing
    GrowableArray<int> units;  // scratch of solve
};

#endif
