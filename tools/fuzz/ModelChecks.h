#ifndef VEXIL_TOOLS_FUZZ_MODELCHECKS_H
#define VEXIL_TOOLS_FUZZ_MODELCHECKS_H

#include "model/Prefix.h"

// Aborts unless the prefix, its net and its signals are what a successful
// load promises: every index resolved, every list sorted, both ends of every
// arc recorded, one token per initial condition, signals strictly ordered.
void checkLoadedPrefix(const Prefix& prefix);

// Aborts unless the two models hold the same nodes, arcs, cut-offs, names
// and signals, node for node by number.
void requireSameModel(const Prefix& a, const Prefix& b);

#endif
