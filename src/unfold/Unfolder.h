#ifndef VEXIL_UNFOLD_UNFOLDER_H
#define VEXIL_UNFOLD_UNFOLDER_H

#include <cstdint>
#include <string>
#include <vector>

#include "unfold/StgNet.h"

// The complete prefix as plain records. Indices are 0-based positions:
// conditions in creation order (the initial cut first), events in the order
// they were added, which is ascending in the adequate order.
struct PrefixCondition {
    uint32_t place = 0;
    uint32_t producer = 0;             // 1 + the producing event; 0 for the initial cut
    std::vector<uint32_t> consumers;   // events, ascending
};

struct PrefixEvent {
    uint32_t transition = 0;
    std::vector<uint32_t> preset;      // conditions, ascending
    std::vector<uint32_t> postset;     // conditions, ascending
    bool cutOff = false;
    uint32_t correspondent = 0;        // for a cut-off: 1 + the event, or 0 for the initial configuration
};

struct Unfolding {
    std::vector<PrefixCondition> conditions;
    std::vector<PrefixEvent> events;
    uint32_t cutOffCount = 0;
};

// Computes the finite complete prefix of a safe net with the total adequate
// order. Returns false, with the reason in `problem`, for a net that is not
// safe or has a transition without input places.
bool unfold(const StgNet& net, Unfolding& prefix, std::string& problem);

#endif
