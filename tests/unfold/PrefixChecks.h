#ifndef VEXIL_TESTS_UNFOLD_PREFIXCHECKS_H
#define VEXIL_TESTS_UNFOLD_PREFIXCHECKS_H

// Independent checks of an unfolding against the net it unfolds.

#include <set>
#include <string>
#include <vector>

#include "unfold/StgNet.h"
#include "unfold/Unfolder.h"

typedef std::vector<uint32_t> Marking;  // marked places, ascending

// The reachable markings by explicit search. A firing that would put a second
// token into a place is not followed; the place is recorded instead.
struct StateSpace {
    std::set<Marking> markings;
    std::set<uint32_t> overfilledPlaces;
};
StateSpace exploreStates(const StgNet& net);

// Fails the running test wherever the prefix is not a well-formed, sound and
// complete prefix of the net: every event's local configuration must be
// executable and end in the marking the cut-off test claims, every reachable
// marking must be reached by a configuration without cut-offs, and every
// transition enabled there must have an event.
void expectCompleteAndSound(const StgNet& net, const Unfolding& prefix);

// The net of a .g text; fails the test on errors.
StgNet netOf(const std::string& text);

#endif
