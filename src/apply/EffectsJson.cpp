#include "apply/EffectsJson.h"

#include <nlohmann/json.hpp>

nlohmann::ordered_json effectsRowJson(const EffectsRow& r, uint32_t number) {
    using json = nlohmann::ordered_json;
    // Whole numbers while they are exact.
    auto count = [](double n) { return n < 9007199254740992.0 ? json(static_cast<uint64_t>(n)) : json(n); };
    auto after = [&](double n) { return r.afterKnown ? count(n) : json(nullptr); };
    return {{"row", number},
            {"reduction", r.reduction},
            {"states", count(r.before.states)},
            {"states_after", after(r.after.states)},
            {"conflict_codes", count(r.before.conflictCodes)},
            {"conflict_codes_after", after(r.after.conflictCodes)},
            {"concurrent_pairs", r.before.concurrentPairs},
            {"concurrent_pairs_removed", after(double(r.before.concurrentPairs - r.after.concurrentPairs))},
            {"check", r.check}};
}

std::string jsonText(const nlohmann::ordered_json& value) {
    // Labels are bytes of the .g file: invalid UTF-8 is replaced, never an exception.
    return value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::string effectsJson(const std::vector<EffectsRow>& rows, const PairTable* pairs) {
    using json = nlohmann::ordered_json;
    json list = json::array();
    for (uint32_t i = 0; i < rows.size(); i++) {
        json row = effectsRowJson(rows[i], i + 1);
        if (pairs && pairs->checked(rows, i)) {
            json other = json::array();
            for (const RowPair& p : pairs->pairs)
                if (p.verdict.decided && (p.first == i || p.second == i))
                    other.push_back((p.first == i ? p.second : p.first) + 1);
            row["not_with"] = other;
        }
        list.push_back(row);
    }
    json out = {{"reductions", list}};
    if (pairs) {
        json conflicts = json::array();
        for (const RowPair& p : pairs->pairs)
            conflicts.push_back({{"rows", json::array({p.first + 1, p.second + 1})},
                                 {"reductions", json::array({rows[p.first].reduction, rows[p.second].reduction})},
                                 {"problem", p.verdict.problem},
                                 {"decided", p.verdict.decided}});
        out["pairs"] = {{"among", pairs->among}, {"conflicts", conflicts}};
    }
    return jsonText(out);
}
