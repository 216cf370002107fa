#ifndef VEXIL_DRIVER_CONSISTENCYWARNING_H
#define VEXIL_DRIVER_CONSISTENCYWARNING_H

#include "analysis/CausalIndex.h"
#include "analysis/ConcurrencyRelation.h"

// Warns when the STG of the prefix is not consistent, naming the first such
// signal in the order the net's transitions first name them, as vexil-apply
// does: "PATH: the net is not consistent: no initial value of X fits every
// transition of it".
void warnIfInconsistent(const CausalIndex& index, const ConcurrencyRelation& relation, const char* path);

#endif
