#ifndef VEXIL_SAT_CADICALSOLVER_H
#define VEXIL_SAT_CADICALSOLVER_H

#include <cstdint>
#include <cstdlib>

#include "sat/ClauseStoreSolver.h"
#include "util/GrowableArray.h"

namespace CaDiCaL {
class Solver;
}

// Clause groups over CaDiCaL, emulated as for MiniSat: long clauses go to the
// engine at once, unit clauses are assumed at each solve, and deleting a group
// that held long clauses rebuilds the engine. CaDiCaL has no decision flag and
// chooses its own preprocessing, so those requests are not passed on.
class CadicalSolver : public ClauseStoreSolver {
public:
    CadicalSolver();
    ~CadicalSolver() override;
    CadicalSolver(const CadicalSolver&) = delete;
    CadicalSolver& operator=(const CadicalSolver&) = delete;

    void setFrozen(int variable, bool frozen) override;
    void deleteGroup(int group) override;
    void addClause(unsigned n, const int* literals, int group) override;
    void reset() override;
    SolveResult solve() override;
    int value(int variable) override;
    virtual void addEngineClause(unsigned n, const int* literals);

    unsigned engineRebuilds() const { return rebuilds; }
    unsigned engineSolves() const { return solves; }

private:
    CaDiCaL::Solver* engine;          // owned
    int engineVariables = 0;          // engine variables 1..engineVariables exist
    GrowableArray<uint8_t> frozenInEngine;  // per engine variable: the engine holds a freeze
    GrowableArray<int8_t> model;      // per engine variable, from the last satisfiable solve
    unsigned rebuilds = 0;
    unsigned solves = 0;
    GrowableArray<int> units;  // scratch of solve

    void newEngine();
    void createEngineVariable(int variable);
    void setEngineFrozen(int engineVariable, bool frozen);
    int engineLiteral(int literal) const;
    void rebuildEngine();
};

#endif
