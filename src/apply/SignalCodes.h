#ifndef VEXIL_APPLY_SIGNALCODES_H
#define VEXIL_APPLY_SIGNALCODES_H

#include <cstdint>
#include <string>
#include <vector>

#include "apply/StateGraph.h"
#include "model/StgNet.h"

// The signals of an STG, read from its transition labels ("O.x+/2": type
// prefix, signal, sign, instance).
struct Signals {
    std::vector<std::string> names;
    std::vector<bool> input;        // per signal
    std::vector<int32_t> signalOf;  // per transition: its signal, -1 for a dummy
    std::vector<bool> rising;       // per transition
};
Signals signalsOf(const StgNet& net);

// The signal values of every state of the net's graph, one bit per signal,
// `words` words per state. The initial values are those that make every x+
// leave a state with x at 0 and every x- one with x at 1; false, with the
// first such signal (in the order of Signals) named, when no initial value
// does (the net is not consistent).
struct StateCodes {
    uint32_t words = 0;
    std::vector<uint64_t> bits;
    const uint64_t* of(uint32_t s) const { return &bits[size_t(s) * words]; }
};
bool stateCodes(const StateGraph& g, const Signals& signals, StateCodes& codes, std::string& inconsistent);

#endif
