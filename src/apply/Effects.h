#ifndef VEXIL_APPLY_EFFECTS_H
#define VEXIL_APPLY_EFFECTS_H

#include <cstdint>

#include "apply/SignalCodes.h"
#include "apply/StateGraph.h"

// Figures of a net's state graph that a reduction changes.
struct NetEffects {
    uint64_t states = 0;
    // Codes in conflict: codes shared by reachable states that enable
    // different sets of non-input signals.
    uint64_t conflictCodes = 0;
    // Unordered pairs of transitions concurrent somewhere: both enabled in a
    // state, and each still enabled after the other has fired.
    uint64_t concurrentPairs = 0;
};

// Of the original, from its codes.
NetEffects effectsOf(const NetStates& original, const StateCodes& codes, const Signals& signals);

// Of a reduced net, whose states have the codes of their original states.
NetEffects effectsOf(const ReducedStates& reduced, const StateCodes& codes, const Signals& signals);

#endif
