#ifndef VEXIL_APPLY_NETCONSISTENCY_H
#define VEXIL_APPLY_NETCONSISTENCY_H

#include <cstddef>
#include <string>

#include "model/StgNet.h"

// The first signal, in the order of signalsOf, that makes the net
// inconsistent, decided on its prefix as vexil decides it; empty when the net
// is consistent, or when it cannot be unfolded within maxEvents events (0: no
// limit), which its checks then report.
std::string inconsistentSignal(const StgNet& net, size_t maxEvents = 0);

#endif
