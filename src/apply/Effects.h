#ifndef VEXIL_APPLY_EFFECTS_H
#define VEXIL_APPLY_EFFECTS_H

#include <cstdint>
#include <string>

#include "apply/SignalCodes.h"
#include "apply/StateGraph.h"

// Which states the figures count. Every: every reachable marking, each
// enabling the non-input signals with an enabled transition. Stable: only
// the reachable markings in which no dummy transition is enabled; a signal
// that becomes enabled through dummies counts in the marking where the
// dummies end, and the markings between dummies are not states. Concurrent
// pairs are counted over every marking under both.
enum class CountRule { Every, Stable };

// Figures of a net's state graph that a reduction changes.
struct NetEffects {
    // States and codes are exact below 2^53, the counts the BDDs of the
    // largest nets reach beyond it rounded (countText).
    double states = 0;
    // Codes in conflict: codes shared by reachable states that enable
    // different sets of non-input signals.
    double conflictCodes = 0;
    // Unordered pairs of transitions concurrent somewhere: both enabled in a
    // state, and each still enabled after the other has fired.
    uint64_t concurrentPairs = 0;
};

// A count as digits; above 2^53, where a double no longer holds every whole
// number, four significant digits and an exponent ("1.234e+21").
std::string countText(double n);

// Of the original, from its codes.
NetEffects effectsOf(const NetStates& original, const StateCodes& codes, const Signals& signals,
                     CountRule rule = CountRule::Every);

// Of a reduced net, whose states have the codes of their original states.
NetEffects effectsOf(const ReducedStates& reduced, const StateCodes& codes, const Signals& signals,
                     CountRule rule = CountRule::Every);

#endif
