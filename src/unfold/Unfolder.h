#ifndef VEXIL_UNFOLD_UNFOLDER_H
#define VEXIL_UNFOLD_UNFOLDER_H

#include <cstddef>
#include <string>

#include "model/PrefixWriter.h"
#include "unfold/StgNet.h"

// Computes the finite complete prefix of a safe net with the total adequate
// order, as the prefix file holds it: conditions in creation order (the
// initial cut first), events in the order they were added, which is ascending
// in the adequate order, and the net's place and transition names. Returns
// false, with the reason in `problem`, for a net that is not safe, a
// transition without input places, or a prefix that would have more than
// maxEvents events (0: no limit).
//
// Local configurations are held for the newest events up to heldBudget
// 8-byte units and rebuilt from the prefix when an older one is needed, so
// the budget trades time for memory and never changes the result.
const size_t DefaultHeldBudget = size_t(1) << 23;
bool unfold(const StgNet& net, PrefixDescription& prefix, std::string& problem, size_t maxEvents = 0,
            size_t heldBudget = DefaultHeldBudget);

#endif
