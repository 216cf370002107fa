#ifndef VEXIL_SAT_SOLVERFACTORY_H
#define VEXIL_SAT_SOLVERFACTORY_H

#include "sat/SatSolver.h"

// Solver numbers of createSatSolver.
enum : unsigned {
    SolverMiniSat = 1,  // MiniSat's simplifying solver
    SolverCadical = 2,
};

// A new back-end for SolverMiniSat or SolverCadical; any other number gives null.
SatSolver* createSatSolver(unsigned number);

#endif
