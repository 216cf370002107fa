#include "sat/SatSolver.h"

#include "sat/CadicalSolver.h"
#include "sat/MiniSatSolver.h"

SatSolver::~SatSolver() {}

SatSolver* createSatSolver(unsigned number) {
    switch (number) {
    case SolverMiniSat: return new MiniSatSolver();
    case SolverCadical: return new CadicalSolver();
    default: return nullptr;
    }
}
