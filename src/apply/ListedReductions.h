#ifndef VEXIL_APPLY_LISTEDREDUCTIONS_H
#define VEXIL_APPLY_LISTEDREDUCTIONS_H

#include <string>
#include <vector>

#include "model/StgNet.h"

// The lines vexil prints for a net: its prefix unfolded in this process, the
// search on `jobs` threads (0: one per hardware thread) and the deadlock
// filter, in vexil's order. Label warnings are not shown: the nets searched
// are the input and nets reduced from it, whose labels are the input's. False
// with the unfolder's reason (an unsafe net, or a prefix above maxEvents).
bool listedReductions(const StgNet& net, unsigned jobs, std::vector<std::string>& lines, std::string& problem,
                      size_t maxEvents = 0);

#endif
