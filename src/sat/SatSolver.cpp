/*
 * Defines the virtual destructor, so back-ends can be deleted through a SatSolver pointer.
 */
#include "sat/SatSolver.h"

SatSolver::~SatSolver() {}
