#ifndef VEXIL_APPLY_CONFLICTEVIDENCE_H
#define VEXIL_APPLY_CONFLICTEVIDENCE_H

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "apply/SignalCodes.h"
#include "apply/StateGraph.h"

// Why a signal code is in conflict: two shortest firing sequences from the
// initial state to two states that share the code and enable different sets
// of non-input signals, the evidence for inserting a state signal.
struct CodeConflict {
    std::string code;                     // every signal's value, "r=1 x=0 ..."
    std::vector<uint32_t> first, second;  // transitions, numbered as in the original net
    std::vector<std::string> enabledFirst, enabledSecond;  // non-input signals enabled at the end of each
};

// One per code in conflict, in the order the codes are first reached. Of the
// states with the code, first is the one reached first and second the one
// reached first among those enabling another set: of all such pairs, theirs
// has the shortest longer sequence, then the shortest sum, then the states
// reached earliest.
std::vector<CodeConflict> codeConflicts(const NetStates& original, const StateCodes& codes, const Signals& signals);

// Of a reduced net, whose states have the codes of their original states.
std::vector<CodeConflict> codeConflicts(const ReducedStates& reduced, const StateCodes& codes,
                                        const Signals& signals);

// As text, each conflict on three lines under the indent: the code, then each
// state's enabled signals and its sequence ("  enables x: i.r+").
// labels: the transitions of the original net.
std::string conflictsText(const std::vector<CodeConflict>& conflicts, const std::vector<std::string>& labels,
                          const std::string& indent);

// As JSON: an array of {"code", "first", "enabled_first", "second",
// "enabled_second"}, the sequences as labels.
nlohmann::ordered_json conflictsJson(const std::vector<CodeConflict>& conflicts,
                                     const std::vector<std::string>& labels);

#endif
