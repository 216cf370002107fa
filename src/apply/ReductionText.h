#ifndef VEXIL_APPLY_REDUCTIONTEXT_H
#define VEXIL_APPLY_REDUCTIONTEXT_H

#include <cstdint>
#include <string>
#include <vector>

#include "model/StgNet.h"

// A reduction in the form vexil prints it, "{a,b} --> t" or "a -1-> t",
// matched against the transitions of an STG.
struct AppliedReduction {
    std::string text;          // the line as given, trimmed
    std::vector<uint32_t> set; // transitions of S, in the order written
    uint32_t delayed = 0;      // t
    uint32_t tokens = 0;       // initial tokens of the implied place, 0 or 1
};

// Parses one line and matches its names, label for label with type prefix and
// instance suffix, against the net's transitions. False with the reason in
// problem for a control character, a malformed line, an empty set, an unknown
// name (with the labels it could have meant) or a repeated one, a delayed
// input, or more than one token. The problem quotes no more than MaxShownBytes
// of the line or of a name.
bool parseReduction(const std::string& line, const StgNet& net, AppliedReduction& result, std::string& problem);

#endif
