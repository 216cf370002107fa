#include "sat/MiniSatSolver.h"

#include <minisat/mtl/XAlloc.h>
#include <minisat/simp/SimpSolver.h>

#include "report/Messages.h"

using Minisat::Lit;
using Minisat::lbool;
using Minisat::mkLit;

// MiniSat throws when an allocation fails: every operation that reaches the
// engine turns that into vexil's "memory overflow".
#define ENGINE_OUT_OF_MEMORY \
    catch (const Minisat::OutOfMemoryException&) { onMemoryExhausted(); }

static Minisat::SimpSolver* newEngine() try {
    Minisat::SimpSolver* engine = new Minisat::SimpSolver();
    engine->verbosity = 0;
    return engine;
} ENGINE_OUT_OF_MEMORY

MiniSatSolver::MiniSatSolver() : engine(newEngine()) {}

MiniSatSolver::~MiniSatSolver() { delete engine; }

void MiniSatSolver::createEngineVariable(int variable) try {
    StoredVar& v = variables[variable - 1];
    Minisat::Var x = engine->newVar(l_Undef, !(v.flags & FlagNoDecision));
    engine->setFrozen(x, (v.flags & FlagFrozen) != 0);
    v.engineVariable = x + 1;
} ENGINE_OUT_OF_MEMORY

void MiniSatSolver::setFrozen(int variable, bool frozen) {
    ClauseStoreSolver::setFrozen(variable, frozen);
    int x = variables[variable - 1].engineVariable;
    if (x) engine->setFrozen(x - 1, frozen);
}

void MiniSatSolver::addClause(unsigned n, const int* literals, int group) {
    for (unsigned i = 0; i < n; i++) {
        int v = literals[i] >> 1;
        if (!variables[v - 1].engineVariable) createEngineVariable(v);
    }
    ClauseStoreSolver::addClause(n, literals, group);
    if (n >= 2) addEngineClause(n, literals);
}

void MiniSatSolver::addEngineClause(unsigned n, const int* literals) try {
    auto engineLiteral = [this](int literal) {
        return mkLit(variables[(literal >> 1) - 1].engineVariable - 1, literal & 1);
    };
    // A false answer means the engine found its formula contradictory; it remembers that.
    if (n == 2) {
        engine->addClause(engineLiteral(literals[0]), engineLiteral(literals[1]));
    } else if (n == 3) {
        engine->addClause(engineLiteral(literals[0]), engineLiteral(literals[1]),
                          engineLiteral(literals[2]));
    } else {
        Minisat::vec<Lit> clause;
        clause.capacity(static_cast<int>(n));
        for (unsigned i = 0; i < n; i++) clause.push(engineLiteral(literals[i]));
        engine->addClause_(clause);
    }
} ENGINE_OUT_OF_MEMORY

SolveResult MiniSatSolver::solve() try {
    if (emptyClauses.count > 0) return SolveUnsatisfiable;

    if (!collectUnitLiterals(units)) return SolveUnsatisfiable;
    uint32_t kept = units.count;

    Minisat::vec<Lit> assumptions;
    assumptions.capacity(static_cast<int>(kept));
    for (uint32_t i = 0; i < kept; i++)
        assumptions.push(mkLit(variables[(units[i] >> 1) - 1].engineVariable - 1, units[i] & 1));

    // Each engine preprocesses its formula once, at its first solve. Preprocessing
    // again at every solve of an enumeration would rescan, for every new blocking
    // clause, all clauses that share a variable with it: on real controllers that
    // made backward subsumption take over 99% of the run.
    bool preprocess = !engineSimplified && numClauses() <= PreprocessingLimit;
    engineSimplified = true;
    solves++;
    return engine->solve(assumptions, preprocess, false) ? SolveSatisfiable : SolveUnsatisfiable;
} ENGINE_OUT_OF_MEMORY

int MiniSatSolver::value(int variable) {
    int x = variables[variable - 1].engineVariable - 1;
    if (x < 0 || x >= engine->model.size()) return -1;
    lbool v = engine->model[x];
    if (v == l_True) return 1;
    if (v == l_False) return 0;
    return -1;
}

void MiniSatSolver::deleteGroup(int group) {
    bool hadLongClauses = groupHasLongClauses(group);
    ClauseStoreSolver::deleteGroup(group);
    if (hadLongClauses) rebuildEngine();
}

void MiniSatSolver::rebuildEngine() {
    delete engine;
    engine = newEngine();
    engineSimplified = false;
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

void MiniSatSolver::reset() {
    delete engine;
    engine = newEngine();
    engineSimplified = false;
    ClauseStoreSolver::reset();
}
