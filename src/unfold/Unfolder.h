#ifndef VEXIL_UNFOLD_UNFOLDER_H
#define VEXIL_UNFOLD_UNFOLDER_H

#include <cstddef>
#include <functional>
#include <string>

#include "model/PrefixWriter.h"
#include "model/StgNet.h"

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
//
// progress, when set, is told the number of events so far after every
// UnfoldProgressInterval events.
const size_t DefaultHeldBudget = size_t(1) << 23;
const size_t UnfoldProgressInterval = 64;
using UnfoldProgress = std::function<void(size_t events)>;
bool unfold(const StgNet& net, PrefixDescription& prefix, std::string& problem, size_t maxEvents = 0,
            size_t heldBudget = DefaultHeldBudget, const UnfoldProgress& progress = UnfoldProgress());

#endif
