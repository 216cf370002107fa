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
    if (frozen && !held) engine->freeze(x);
    if (!frozen && held) engine->melt(x);
    held = frozen;
}

void CadicalSolver::createEngineVariable(int variable) {
    StoredVar& v = variables[variable - 1];
    int x = ++engineVariables;
    engine->reserve(x);
    frozenInEngine.append(0);
    setEngineFrozen(x, (v.flags & FlagFrozen) != 0);
    v.engineVariable = x;
}

int CadicalSolver::engineLiteral(int literal) const {
    int x = variables[(literal >> 1) - 1].engineVariable;
    return (literal & 1) ? -x : x;
}

void CadicalSolver::setFrozen(int variable, bool frozen) {
    ClauseStoreSolver::setFrozen(variable, frozen);
    int x = variables[variable - 1].engineVariable;
    if (x) setEngineFrozen(x, frozen);
}

void CadicalSolver::addClause(unsigned n, const int* literals, int group) {
    for (unsigned i = 0; i < n; i++) {
        int v = literals[i] >> 1;
        if (!variables[v - 1].engineVariable) createEngineVariable(v);
    }
    ClauseStoreSolver::addClause(n, literals, group);
    if (n >= 2) addEngineClause(n, literals);
}

void CadicalSolver::addEngineClause(unsigned n, const int* literals) {
    for (unsigned i = 0; i < n; i++) engine->add(engineLiteral(literals[i]));
    engine->add(0);
}

SolveResult CadicalSolver::solve() {
    if (emptyClauses.count > 0) return SolveUnsatisfiable;
    if (!collectUnitLiterals(units)) return SolveUnsatisfiable;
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
    if (x == 0 || static_cast<uint32_t>(x) > model.count) return -1;
    return model[x - 1];
}

void CadicalSolver::deleteGroup(int group) {
    bool hadLongClauses = groupHasLongClauses(group);
    ClauseStoreSolver::deleteGroup(group);
    if (hadLongClauses) rebuildEngine();
}

void CadicalSolver::rebuildEngine() {
    delete engine;
    newEngine();
    rebuilds++;
    for (uint32_t i = 0; i < variables.count; i++) {
        variables[i].engineVariable = 0;
        if (variables[i].occurrences > 0) createEngineVariable(static_cast<int>(i + 1));
    }
    for (unsigned h = firstClause(); h; h = nextClause(h)) {
        unsigned n = 0;
        const int* literals = clauseLiterals(h, &n);
        if (n >= 2) addEngineClause(n, literals);
    }
}

void CadicalSolver::reset() {
    delete engine;
    newEngine();
    ClauseStoreSolver::reset();
}
