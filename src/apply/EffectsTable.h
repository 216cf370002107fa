#ifndef VEXIL_APPLY_EFFECTSTABLE_H
#define VEXIL_APPLY_EFFECTSTABLE_H

#include <cstdint>
#include <string>
#include <vector>

#include "apply/ConflictEvidence.h"
#include "apply/Effects.h"
#include "apply/ReductionPairs.h"

// A row's check: printed "passes", "undecided" (safe, but neither the state
// graph nor the BDDs decide) or "fails"; blank when it could not be run.
enum class Verdict { None, Passes, Undecided, Fails };
const char* verdictWord(Verdict v);

// One row of the table: a reduction, the figures before and after it, and
// the verdict of its check.
struct EffectsRow {
    std::string reduction;
    NetEffects before, after;
    bool afterKnown = true;  // false when the reduced net's graph could not be built (unsafe, too large)
    Verdict check = Verdict::None;
    // Why the codes after are in conflict, when asked for and the figures
    // after come from the reduced net's state graph.
    bool explained = false;
    std::vector<CodeConflict> conflictsAfter = {};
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
    bool figured = false;             // --together: the pairs that can be applied together, with their figures
    std::vector<RowPair> compatible;
    bool checked(const std::vector<EffectsRow>& rows, uint32_t row) const {
        return row < among && rows[row].check == Verdict::Passes;
    }
    // The rows (from 0) that a row cannot be applied with, in pair order; decided false where the pair was not decided.
    struct Partner {
        uint32_t row;
        bool decided;
    };
    std::vector<Partner> partnersOf(uint32_t row) const;
};

// The rows under a header, in columns aligned for reading, or as CSV (RFC
// 4180 quoting, for the reduction, which holds commas); figures not known are
// "-", empty in CSV. With pairs, a row number comes first and a last column
// lists the rows a checked row cannot be applied with ("3 7", "5?" when not
// decided, "none"; "-" or empty for a row not checked).
std::string effectsTable(const std::vector<EffectsRow>& rows, bool csv, const PairTable* pairs = nullptr);

// The same table written a row at a time, before the rows are known, so
// without pairs: each column as wide as its header and the figure before (a
// column after as the figure before it: a reduction seldom adds a digit),
// the reduction's as the longest reduction. An entry wider than its column
// pushes the rest of its line to the right. Widths are not used for CSV.
std::vector<size_t> boundedWidths(size_t longest, const NetEffects& before);
std::string effectsTableHead(const std::vector<size_t>& width, bool csv);
std::string effectsTableRow(const EffectsRow& row, const std::vector<size_t>& width, bool csv);

// The evidence for the codes in conflict, asked for with the table: before
// the reductions and after each row.
struct ConflictsExplained {
    const std::vector<std::string>* labels = nullptr;  // the original's transitions
    bool known = false;  // false when the figures come from BDDs
    std::vector<CodeConflict> before;
};
// As text after the table: a blank line, then for the original and for each
// row a line with the count, each code below it as conflictsText writes it.
std::string explanationText(const std::vector<EffectsRow>& rows, const ConflictsExplained& explained);
// Its parts: the blank line and the original's, then each row's (numbered from 0).
std::string explanationHead(const NetEffects& before, const ConflictsExplained& explained);
std::string explanationOfRow(const EffectsRow& row, uint32_t number, const ConflictsExplained& explained);

#endif
