#include "sat/SatSolver.h"

#include "sat/MiniSatSolver.h"

SatSolver::~SatSolver() {}

SatSolver* createSatSolver(unsigned number) {
    switch (number) {
    case 1: return new MiniSatSolver();
    default: return nullptr;
    }
}
