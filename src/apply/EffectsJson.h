#ifndef VEXIL_APPLY_EFFECTSJSON_H
#define VEXIL_APPLY_EFFECTSJSON_H

#include <string>

#include <nlohmann/json.hpp>
#include <vector>

#include "apply/EffectsTable.h"

// The rows as one JSON object: "reductions", an array of objects with the
// keys of the CSV header ("row" numbered from 1, figures not known null),
// and with pairs "not_with" per checked row and "pairs": {"among",
// "conflicts": [{"rows", "reductions", "problem", "decided"}]}. With the
// evidence of the conflicts, first "conflicts_before" and per row
// "conflicts_after" (conflictsJson's arrays; null where not known).
std::string effectsJson(const std::vector<EffectsRow>& rows, const PairTable* pairs = nullptr,
                        const ConflictsExplained* explained = nullptr);

// The same object without pairs, a row at a time: the head, then each row
// (number from 0, in order), then the tail; together the bytes of effectsJson.
std::string effectsJsonHead(const ConflictsExplained* explained);
std::string effectsJsonRow(const EffectsRow& row, uint32_t number, const ConflictsExplained* explained);
std::string effectsJsonTail();

// One row as an object with the CSV header's keys, "row" (number) first; a
// figure not known is null.
nlohmann::ordered_json effectsRowJson(const EffectsRow& row, uint32_t number);
// A value as vexil-apply writes JSON: indented, a newline at the end.
std::string jsonText(const nlohmann::ordered_json& value);

#endif
