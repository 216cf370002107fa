#ifndef VEXIL_APPLY_EFFECTSJSON_H
#define VEXIL_APPLY_EFFECTSJSON_H

#include <string>
#include <vector>

#include "apply/EffectsTable.h"

// The rows as one JSON object: "reductions", an array of objects with the
// keys of the CSV header ("row" numbered from 1, figures not known null),
// and with pairs "not_with" per checked row and "pairs": {"among",
// "conflicts": [{"rows", "reductions", "problem", "decided"}]}.
std::string effectsJson(const std::vector<EffectsRow>& rows, const PairTable* pairs = nullptr);

#endif
