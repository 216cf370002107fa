/*
 * Maps a solver number to a new back-end, which the caller must delete.
 */
#include "sat/SolverFactory.h"

#include "sat/CadicalSolver.h"
#include "sat/MiniSatSolver.h"

SatSolver* createSatSolver(unsigned number) {
    switch (number) {
    case SolverMiniSat: return new MiniSatSolver();
    case SolverCadical: return new CadicalSolver();
    default: return nullptr;
    }
}
