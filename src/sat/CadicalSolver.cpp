/*
 * Runs the stored clauses on a CaDiCaL engine: literals become signed engine numbers on the way
 * in, and a satisfiable answer is copied out as one 0/1 entry per engine variable. Replacing the
 * engine also forgets the freezes and the model, since both are indexed by the old engine's
 * variables.
 */
#include "sat/CadicalSolver.h"

#include <cadical.hpp>

CadicalSolver::CadicalSolver() { newEngine(); }

CadicalSolver::~CadicalSolver() { delete engine; }

void CadicalSolver::newEngine() {
    engine = new CaDiCaL::Solver();
    engine->set("quiet", 1);
    engineVariables = 0;
    frozenInEngine.clear();
    model.clear();
}

void CadicalSolver::setEngineFrozen(int x, bool frozen) {
    uint8_t& held = frozenInEngine[x - 1];
    // CaDiCaL counts freezes, so freeze and melt are called only when the state changes.
    if (frozen && !held) engine->freeze(x);
    if (!frozen && held) engine->melt(x);
    held = frozen;
}

void CadicalSolver::replaceEngine() {
    delete engine;
    newEngine();
}

int CadicalSolver::addEngineVariable(bool, bool frozen) {
    int x = ++engineVariables;
    engine->reserve(x);
    frozenInEngine.append(0);
    setEngineFrozen(x, frozen);
    return x;
}

int CadicalSolver::engineLiteral(int literal) const {
    int x = variables[(literal >> 1) - 1].engineVariable;
    // Literal 7 is variable 3 negated (7 >> 1 = 3, low bit 1); with engine variable 5 it becomes
    // -5.
    return (literal & 1) ? -x : x;
}

void CadicalSolver::addEngineClause(unsigned n, const int* literals) {
    for (unsigned i = 0; i < n; i++) engine->add(engineLiteral(literals[i]));
    engine->add(0);
}

SolveResult CadicalSolver::solve() {
    if (emptyClauses.count > 0) return SolveUnsatisfiable;
    if (!collectAssumptions(units)) return SolveUnsatisfiable;
    // CaDiCaL drops assumptions after each solve, so they are given anew.
    for (int literal : units) engine->assume(engineLiteral(literal));
    solves++;
    int result = engine->solve();
    if (result == 20) return SolveUnsatisfiable;
    if (result != 10) return SolveFailure;
    // The engine answers values only until the next change, so the model is kept here.
    model.clear();
    model.reserve(static_cast<uint32_t>(engineVariables));
    for (int x = 1; x <= engineVariables; x++) model.append(engine->val(x) > 0 ? 1 : 0);
    return SolveSatisfiable;
}

int CadicalSolver::value(int variable) {
    int x = variables[variable - 1].engineVariable;
    // No engine variable, or one made after the last model: no value.
    if (x == 0 || static_cast<uint32_t>(x) > model.count) return -1;
    return model[x - 1];
}
