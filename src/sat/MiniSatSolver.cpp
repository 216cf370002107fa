#include "sat/MiniSatSolver.h"

#include <cassert>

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

namespace {

// MiniSat's simplifying solver without what only its preprocessing uses. With
// preprocessing off, its occurrence lists and subsumption queue would hold
// every clause once more, and its clause arena would start at 4 MB, reserved by
// every engine alive, however small its formula. Neither changes the search:
// the clauses, their order and every decision stay the same.
class Engine : public Minisat::SimpSolver {
public:
    static constexpr uint32_t InitialArenaWords = 1024;

    Engine() {
        verbosity = 0;
        use_simplification = false;
        Minisat::ClauseAllocator small(InitialArenaWords);
        small.extra_clause_field = ca.extra_clause_field;
        // The preprocessor's scratch clause, where the constructor put it.
        Minisat::vec<Lit> scratch(1, Minisat::lit_Undef);
        Minisat::CRef at = small.alloc(scratch);
        assert(at == bwdsub_tmpunit);
        (void)at;
        small.moveTo(ca);
    }
};

}  // namespace

static Minisat::SimpSolver* newEngine() try {
    return new Engine();
} ENGINE_OUT_OF_MEMORY

MiniSatSolver::MiniSatSolver() : engine(nullptr) {}

MiniSatSolver::~MiniSatSolver() { delete engine; }

// Made on first use: a search that builds no formula never needs one.
Minisat::SimpSolver& MiniSatSolver::liveEngine() {
    if (!engine) engine = newEngine();
    return *engine;
}

void MiniSatSolver::replaceEngine() {
    delete engine;
    engine = nullptr;
}

int MiniSatSolver::addEngineVariable(bool decision, bool frozen) try {
    Minisat::Var x = liveEngine().newVar(l_Undef, decision);
    engine->setFrozen(x, frozen);
    return x + 1;
} ENGINE_OUT_OF_MEMORY

void MiniSatSolver::setEngineFrozen(int engineVariable, bool frozen) { engine->setFrozen(engineVariable - 1, frozen); }

void MiniSatSolver::addEngineClause(unsigned n, const int* literals) try {
    Minisat::SimpSolver& e = liveEngine();
    auto engineLiteral = [this](int literal) {
        return mkLit(variables[(literal >> 1) - 1].engineVariable - 1, literal & 1);
    };
    // A false answer means the engine found its formula contradictory; it remembers that.
    if (n == 1) {
        e.addClause(engineLiteral(literals[0]));
    } else if (n == 2) {
        e.addClause(engineLiteral(literals[0]), engineLiteral(literals[1]));
    } else if (n == 3) {
        e.addClause(engineLiteral(literals[0]), engineLiteral(literals[1]), engineLiteral(literals[2]));
    } else {
        Minisat::vec<Lit> clause;
        clause.capacity(static_cast<int>(n));
        for (unsigned i = 0; i < n; i++) clause.push(engineLiteral(literals[i]));
        e.addClause_(clause);
    }
} ENGINE_OUT_OF_MEMORY

SolveResult MiniSatSolver::solve() try {
    if (emptyClauses.count > 0) return SolveUnsatisfiable;
    if (!collectAssumptions(units)) return SolveUnsatisfiable;

    Minisat::vec<Lit> assumptions;
    assumptions.capacity(static_cast<int>(units.count));
    for (int literal : units)
        assumptions.push(mkLit(variables[(literal >> 1) - 1].engineVariable - 1, literal & 1));

    solves++;
    return liveEngine().solve(assumptions, false, false) ? SolveSatisfiable : SolveUnsatisfiable;
} ENGINE_OUT_OF_MEMORY

int MiniSatSolver::value(int variable) {
    int x = variables[variable - 1].engineVariable - 1;
    if (!engine || x < 0 || x >= engine->model.size()) return -1;
    lbool v = engine->model[x];
    if (v == l_True) return 1;
    if (v == l_False) return 0;
    return -1;
}
