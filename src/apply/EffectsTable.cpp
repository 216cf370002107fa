#include "apply/EffectsTable.h"

#include <algorithm>

namespace {

std::string quoted(const std::string& field) {
    if (field.find_first_of(",\"\n") == std::string::npos) return field;
    std::string q = "\"";
    for (char c : field) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

}  // namespace

bool sortRows(std::vector<EffectsRow>& rows, const std::string& key) {
    uint64_t (*figure)(const EffectsRow&);
    if (key == "states") figure = [](const EffectsRow& r) { return uint64_t(r.after.states); };
    else if (key == "conflicts") figure = [](const EffectsRow& r) { return uint64_t(r.after.conflictCodes); };
    else if (key == "concurrency")
        figure = [](const EffectsRow& r) { return r.before.concurrentPairs - r.after.concurrentPairs; };
    else return false;
    std::stable_sort(rows.begin(), rows.end(), [figure](const EffectsRow& a, const EffectsRow& b) {
        if (a.afterKnown != b.afterKnown) return a.afterKnown;
        return a.afterKnown && figure(a) < figure(b);
    });
    return true;
}

std::string effectsTable(const std::vector<EffectsRow>& rows, bool csv) {
    std::vector<std::vector<std::string>> cells{{"reduction", "states", "after", "conflict codes", "after",
                                                 "concurrent pairs", "removed", "check"}};
    const std::string unknown = csv ? "" : "-";
    for (const EffectsRow& r : rows) {
        auto after = [&](uint64_t n) { return r.afterKnown ? std::to_string(n) : unknown; };
        cells.push_back({r.reduction, std::to_string(r.before.states), after(r.after.states),
                         std::to_string(r.before.conflictCodes), after(r.after.conflictCodes),
                         std::to_string(r.before.concurrentPairs),
                         after(r.before.concurrentPairs - r.after.concurrentPairs), r.check});
    }
    std::string text;
    if (csv) {
        cells[0] = {"reduction", "states", "states_after", "conflict_codes", "conflict_codes_after",
                    "concurrent_pairs", "concurrent_pairs_removed", "check"};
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
            // The reduction and the verdict to the left, the figures to the right.
            std::string pad(width[c] - row[c].size(), ' ');
            bool left = c == 0 || c + 1 == row.size();
            line += (c ? "  " : "") + (left ? row[c] + pad : pad + row[c]);
        }
        text += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
    }
    return text;
}
