#ifndef VEXIL_APPLY_EFFECTSTABLE_H
#define VEXIL_APPLY_EFFECTSTABLE_H

#include <string>
#include <vector>

#include "apply/Effects.h"

// One row of the table: a reduction, the figures before and after it, and
// the verdict of its check.
struct EffectsRow {
    std::string reduction;
    NetEffects before, after;
    bool afterKnown = true;  // false when the reduced net's graph could not be built (unsafe, too large)
    std::string check;  // "passes", "fails" or "undecided"
};

// Orders the rows, stably, by "states" (fewest states after first),
// "conflicts" (fewest codes in conflict after first) or "concurrency" (fewest
// concurrent pairs removed first); rows without figures after go last. False
// for another key.
bool sortRows(std::vector<EffectsRow>& rows, const std::string& key);

// The rows under a header, in columns aligned for reading, or as CSV (RFC
// 4180 quoting, for the reduction, which holds commas); figures not known are
// "-", empty in CSV.
std::string effectsTable(const std::vector<EffectsRow>& rows, bool csv);

#endif
