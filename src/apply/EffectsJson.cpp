/*
 * Turns effects rows into JSON, either as one object built in memory and dumped whole, or as head,
 * rows and tail strings joined by the caller. Both ways build a row with rowJson and print it
 * through dumped, which keeps keys and layout the same. The piecewise way writes the outer braces
 * and commas by hand and shifts each dumped value to the depth it would have in the whole object.
 */
#include "apply/EffectsJson.h"

#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::ordered_json;

// i counts from 0 and is printed from 1. With explained null the row has no "conflicts_after" key
// at all, while a row whose evidence is not known has the key with null.
json rowJson(const EffectsRow& r, uint32_t i, const ConflictsExplained* explained) {
    // Whole numbers while they are exact.
    auto count = [](double n) { return n < 9007199254740992.0 ? json(static_cast<uint64_t>(n)) : json(n); };
    // Tests afterKnown before the figure is used, so the default zeros of a row without figures
    // are printed as null and not as counts.
    auto after = [&](double n) { return r.afterKnown ? count(n) : json(nullptr); };
    json row = {{"row", i + 1},
                {"reduction", r.reduction},
                {"states", count(r.before.states)},
                {"states_after", after(r.after.states)},
                {"conflict_codes", count(r.before.conflictCodes)},
                {"conflict_codes_after", after(r.after.conflictCodes)},
                {"concurrent_pairs", r.before.concurrentPairs},
                {"concurrent_pairs_removed", after(double(r.before.concurrentPairs - r.after.concurrentPairs))},
                {"check", verdictWord(r.check)}};
    if (explained)
        row["conflicts_after"] = r.explained ? conflictsJson(r.conflictsAfter, *explained->labels) : json(nullptr);
    return row;
}

json beforeJson(const ConflictsExplained& explained) {
    return explained.known ? conflictsJson(explained.before, *explained.labels) : json(nullptr);
}

// Labels are bytes of the .g file: invalid UTF-8 is replaced, never an exception.
std::string dumped(const json& value) { return value.dump(2, ' ', false, json::error_handler_t::replace); }

// A value's dump as it stands inside an object `depth` levels down.
std::string nested(const json& value, size_t depth) {
    const std::string indent(2 * depth, ' ');
    std::string text = indent;
    // The dump escapes line breaks inside strings, so each '\n' met here belongs to the layout and
    // indenting after it leaves the values unchanged.
    for (char c : dumped(value)) text += c == '\n' ? "\n" + indent : std::string(1, c);
    return text;
}

}  // namespace

// Takes a number from 1, as printed; rowJson adds the 1 back.
nlohmann::ordered_json effectsRowJson(const EffectsRow& row, uint32_t number) { return rowJson(row, number - 1, nullptr); }

std::string jsonText(const nlohmann::ordered_json& value) { return dumped(value) + "\n"; }

std::string effectsJson(const std::vector<EffectsRow>& rows, const PairTable* pairs,
                        const ConflictsExplained* explained) {
    json list = json::array();
    for (uint32_t i = 0; i < rows.size(); i++) {
        json row = rowJson(rows[i], i, explained);
        if (pairs && pairs->checked(rows, i)) {
            json other = json::array();
            // Partners that were not decided are left out here, but stay in the "conflicts" list
            // below with "decided" false.
            for (const PairTable::Partner& p : pairs->partnersOf(i))
                if (p.decided) other.push_back(p.row + 1);
            row["not_with"] = other;
        }
        list.push_back(row);
    }
    json out = json::object();
    if (explained) out["conflicts_before"] = beforeJson(*explained);
    out["reductions"] = list;
    if (pairs) {
        json conflicts = json::array();
        for (const RowPair& p : pairs->pairs)
            conflicts.push_back({{"rows", json::array({p.first + 1, p.second + 1})},
                                 {"reductions", json::array({rows[p.first].reduction, rows[p.second].reduction})},
                                 {"problem", p.verdict.problem},
                                 {"decided", p.verdict.decided}});
        out["pairs"] = {{"among", pairs->among}, {"conflicts", conflicts}};
        // Without the figures the "compatible" key is absent, which differs from an empty array:
        // figured, but no pair found.
        if (pairs->figured) {
            json compatible = json::array();
            for (const RowPair& p : pairs->compatible) {
                // Borrows the first row for its figures before and puts the pair's own in place of
                // those after: with 12 concurrent pairs before and 9 after both reductions,
                // "concurrent_pairs_removed" is 3. The row number passed below is a filler, since
                // only three keys are taken from the result.
                EffectsRow both = rows[p.first];
                both.after = p.verdict.after;
                json figures = rowJson(both, 0, nullptr);
                compatible.push_back({{"rows", json::array({p.first + 1, p.second + 1})},
                                      {"reductions", json::array({rows[p.first].reduction, rows[p.second].reduction})},
                                      {"states_after", figures["states_after"]},
                                      {"conflict_codes_after", figures["conflict_codes_after"]},
                                      {"concurrent_pairs_removed", figures["concurrent_pairs_removed"]}});
            }
            out["pairs"]["compatible"] = compatible;
        }
    }
    return dumped(out) + "\n";
}

std::string effectsJsonHead(const ConflictsExplained* explained) {
    std::string text = "{\n";
    // nested indents the first line too; substr(2) drops those two spaces because the value
    // follows its key on the same line.
    if (explained) text += "  \"conflicts_before\": " + nested(beforeJson(*explained), 1).substr(2) + ",\n";
    return text + "  \"reductions\": [\n";
}

std::string effectsJsonRow(const EffectsRow& row, uint32_t number, const ConflictsExplained* explained) {
    // The comma goes before every row but number 0, so no row needs to know whether another
    // follows. Rows must therefore be joined in order, starting from 0.
    return (number ? ",\n" : "") + nested(rowJson(row, number, explained), 2);
}

// Starts with a line break because a row ends without one.
std::string effectsJsonTail() { return "\n  ]\n}\n"; }
