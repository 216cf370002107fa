#ifndef VEXIL_TESTS_UNFOLD_PREFIXCHECKS_H
#define VEXIL_TESTS_UNFOLD_PREFIXCHECKS_H

// Independent checks of an unfolding against the net it unfolds.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "model/PrefixWriter.h"
#include "model/StgNet.h"
#include "unfold/Unfolder.h"

typedef std::vector<uint32_t> Marking;  // marked places, ascending

// The reachable markings by explicit search. A firing that would put a second
// token into a place is not followed; the place is recorded instead.
struct StateSpace {
    std::set<Marking> markings;
    std::set<uint32_t> overfilledPlaces;
};
StateSpace exploreStates(const StgNet& net);

// The unfolder's prefix description as 0-based records that hold both ends
// of every arc, for the checks.
struct PrefixCondition {
    uint32_t place = 0;
    uint32_t producer = 0;            // 1 + the producing event; 0 for the initial cut
    std::vector<uint32_t> consumers;  // events, ascending
};
struct PrefixEvent {
    uint32_t transition = 0;
    std::vector<uint32_t> preset;   // conditions, ascending
    std::vector<uint32_t> postset;  // conditions, ascending
    bool cutOff = false;
    uint32_t correspondent = 0;     // for a cut-off: 1 + the event, or 0 for the initial configuration
};
struct PrefixView {
    std::vector<PrefixCondition> conditions;
    std::vector<PrefixEvent> events;
    uint32_t cutOffCount = 0;
};
PrefixView viewOf(const PrefixDescription& prefix);

// Fails the running test wherever the prefix is not a well-formed, sound and
// complete prefix of the net: every event's local configuration must be
// executable and end in the marking the cut-off test claims, every reachable
// marking must be reached by a configuration without cut-offs, and every
// transition enabled there must have an event. The names must be the net's.
void expectCompleteAndSound(const StgNet& net, const PrefixDescription& prefix);

// The net of a .g text; fails the test on errors.
StgNet netOf(const std::string& text);

// A small random net (3-6 places, 2-6 output transitions, place 0 marked):
// next(n) gives the next random number below n.
StgNet randomSmallNet(const std::function<uint32_t(uint32_t)>& next);

#endif
