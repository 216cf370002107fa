/*
 * Orders the effects rows by a chosen figure and lays them out as CSV or as a table with aligned
 * columns. Both forms are built from the same cells, a header followed by one line per row, and
 * differ only in headings, in the mark for unknown figures and in the final joining. Pairs add a
 * row number in front and a list of conflicting rows at the end.
 */
#include "apply/EffectsTable.h"

#include <algorithm>

namespace {

std::string quoted(const std::string& field) {
    // Only a field with a comma, quote or line break needs quotes; inside them a quote is doubled,
    // so a"b becomes "a""b".
    if (field.find_first_of(",\"\n") == std::string::npos) return field;
    std::string q = "\"";
    for (char c : field) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

// The rows a checked row cannot be applied with, numbered from 1.
std::string notWith(const PairTable& pairs, uint32_t row) {
    std::string list;
    for (const RowPair& p : pairs.pairs) {
        if (p.first != row && p.second != row) continue;
        list += (list.empty() ? "" : " ") + std::to_string((p.first == row ? p.second : p.first) + 1);
        // The mark separates a pair that could not be decided from a proven conflict: "2 5?" means
        // row 2 conflicts and row 5 is open.
        if (!p.verdict.decided) list += "?";
    }
    return list.empty() ? "none" : list;
}

}  // namespace

bool sortedOrder(const std::vector<EffectsRow>& rows, const std::string& key, std::vector<uint32_t>& order) {
    double (*figure)(const EffectsRow&);
    // The key is resolved before order is touched, so a wrong key leaves the caller's vector
    // unchanged. An empty rows is valid and serves to test a key.
    if (key == "states") figure = [](const EffectsRow& r) { return r.after.states; };
    else if (key == "conflicts") figure = [](const EffectsRow& r) { return r.after.conflictCodes; };
    else if (key == "concurrency")
        figure = [](const EffectsRow& r) { return double(r.before.concurrentPairs - r.after.concurrentPairs); };
    else return false;
    order.resize(rows.size());
    for (uint32_t i = 0; i < order.size(); i++) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](uint32_t i, uint32_t j) {
        const EffectsRow &a = rows[i], &b = rows[j];
        // Rows with known figures come first, in ascending order. Two unknown rows compare as
        // equal, whatever their default figures hold, and the stable sort keeps equal rows in
        // their given order.
        if (a.afterKnown != b.afterKnown) return a.afterKnown;
        return a.afterKnown && figure(a) < figure(b);
    });
    return true;
}

bool sortRows(std::vector<EffectsRow>& rows, const std::string& key) {
    std::vector<uint32_t> order;
    if (!sortedOrder(rows, key, order)) return false;
    std::vector<EffectsRow> sorted;
    for (uint32_t i : order) sorted.push_back(rows[i]);
    rows.swap(sorted);
    return true;
}

std::string effectsTable(const std::vector<EffectsRow>& rows, bool csv, const PairTable* pairs) {
    std::vector<std::vector<std::string>> cells{{"reduction", "states", "after", "conflict codes", "after",
                                                 "concurrent pairs", "removed", "check"}};
    const std::string unknown = csv ? "" : "-";
    for (uint32_t i = 0; i < rows.size(); i++) {
        const EffectsRow& r = rows[i];
        auto after = [&](double n) { return r.afterKnown ? countText(n) : unknown; };
        cells.push_back({r.reduction, countText(r.before.states), after(r.after.states),
                         countText(r.before.conflictCodes), after(r.after.conflictCodes),
                         std::to_string(r.before.concurrentPairs),
                         after(double(r.before.concurrentPairs - r.after.concurrentPairs)), r.check});
        if (pairs) {
            cells.back().insert(cells.back().begin(), std::to_string(i + 1));
            cells.back().push_back(pairs->checked(rows, i) ? notWith(*pairs, i) : unknown);
        }
    }
    // The header is replaced before the pair headings are added, since assigning it later would
    // drop them and leave the header shorter than the rows.
    if (csv)
        cells[0] = {"reduction", "states", "states_after", "conflict_codes", "conflict_codes_after",
                    "concurrent_pairs", "concurrent_pairs_removed", "check"};
    if (pairs) {
        cells[0].insert(cells[0].begin(), csv ? "row" : "#");
        cells[0].push_back(csv ? "not_with" : "not with");
    }
    // Left-aligned columns: the reduction, the verdict, the rows not to combine with.
    const size_t first = pairs ? 1 : 0, verdict = first + 7;
    std::string text;
    if (csv) {
        for (const auto& row : cells) {
            for (size_t c = 0; c < row.size(); c++) text += (c ? "," : "") + quoted(row[c]);
            text += "\n";
        }
        return text;
    }
    std::vector<size_t> width(cells[0].size(), 0);
    for (const auto& row : cells)
        for (size_t c = 0; c < row.size(); c++) width[c] = std::max(width[c], row[c].size());
    for (const auto& row : cells) {
        std::string line;
        for (size_t c = 0; c < row.size(); c++) {
            std::string pad(width[c] - row[c].size(), ' ');
            bool left = c == first || c >= verdict;
            line += (c ? "  " : "") + (left ? row[c] + pad : pad + row[c]);
        }
        // Padding of the last column would leave blanks at the line end, so they are cut off.
        text += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
    }
    return text;
}
