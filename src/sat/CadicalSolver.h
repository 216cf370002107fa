#ifndef VEXIL_SAT_CADICALSOLVER_H
#define VEXIL_SAT_CADICALSOLVER_H

#include <cstdint>
#include <cstdlib>

#include "sat/ClauseStoreSolver.h"
#include "util/GrowableArray.h"

namespace CaDiCaL {
class Solver;
}

// Clause groups over CaDiCaL. CaDiCaL has no decision flag and chooses its own
// preprocessing, so those requests are not passed on; every unit clause is
// assumed at each solve, those of lasting groups too.
class CadicalSolver : public ClauseStoreSolver {
public:
    CadicalSolver();
    ~CadicalSolver() override;
    CadicalSolver(const CadicalSolver&) = delete;
    CadicalSolver& operator=(const CadicalSolver&) = delete;

    SolveResult solve() override;
    int value(int variable) override;

protected:
    void replaceEngine() override;
    int addEngineVariable(bool decision, bool frozen) override;
    void setEngineFrozen(int engineVariable, bool frozen) override;
    void addEngineClause(unsigned n, const int* literals) override;
    // Units stay assumptions here: given as clauses between the solves of an
    // enumeration, they slowed CaDiCaL's searches down about tenfold (bench
    // family options, n = 8: 10 s against 1.1 s).
    bool lastingUnitsInEngine() const override { return false; }

private:
    CaDiCaL::Solver* engine;          // owned
    int engineVariables = 0;          // engine variables 1..engineVariables exist
    GrowableArray<uint8_t> frozenInEngine;  // per engine variable: the engine holds a freeze
    GrowableArray<int8_t> model;      // per engine variable, from the last satisfiable solve
    GrowableArray<int> units;  // scratch of solve

    void newEngine();
    int engineLiteral(int literal) const;
};

#endif
