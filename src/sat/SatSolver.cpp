#include "sat/SatSolver.h"

#include "sat/CadicalSolver.h"
#include "sat/MiniSatSolver.h"

SatSolver::~SatSolver() {}

SatSolver* createSatSolver(unsigned number) {
    switch (number) {
    case 1: return new MiniSatSolver();
    case 2: return new CadicalSolver();
    default: return nullptr;
    }
}
