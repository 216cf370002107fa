#ifndef VEXIL_APPLY_EFFECTSTABLE_H
#define VEXIL_APPLY_EFFECTSTABLE_H

#include <cstdint>
#include <string>
#include <vector>

#include "apply/Effects.h"
#include "apply/ReductionPairs.h"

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
// The same order as row numbers: order[k] is the row that goes k-th.
bool sortedOrder(const std::vector<EffectsRow>& rows, const std::string& key, std::vector<uint32_t>& order);

// The pairs of rows checked together: those of the first `among` rows that
// pass their own check; pairs lists the ones that cannot be applied together
// (or were not decided).
struct PairTable {
    uint32_t among = 0;
    std::vector<RowPair> pairs;
    bool checked(const std::vector<EffectsRow>& rows, uint32_t row) const {
        return row < among && rows[row].check == "passes";
    }
};

// The rows under a header, in columns aligned for reading, or as CSV (RFC
// 4180 quoting, for the reduction, which holds commas); figures not known are
// "-", empty in CSV. With pairs, a row number comes first and a last column
// lists the rows a checked row cannot be applied with ("3 7", "5?" when not
// decided, "none"; "-" or empty for a row not checked).
std::string effectsTable(const std::vector<EffectsRow>& rows, bool csv, const PairTable* pairs = nullptr);

#endif
