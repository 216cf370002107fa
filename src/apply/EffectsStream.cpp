#include "apply/EffectsStream.h"

#include <cassert>

#include "apply/EffectsJson.h"

EffectsStream::EffectsStream(const std::vector<EffectsRow>& rows, uint32_t count, const std::string& format,
                             const TextSink& sink, const ConflictsExplained* explained)
    : rows(rows), format(format), sink(sink), explained(explained), order(count, [this](uint32_t i) { deliver(i); }) {}

void EffectsStream::start(size_t longest, const NetEffects& before) {
    if (format == "json") {
        sink(effectsJsonHead(explained));
        return;
    }
    width = boundedWidths(longest, before);
    sink(effectsTableHead(width, format == "csv"));
}

void EffectsStream::done(uint32_t i) {
    assert(i < rows.size());
    order.done(i);
}

void EffectsStream::deliver(uint32_t i) {
    if (format == "json") sink(effectsJsonRow(rows[i], i, explained));
    else sink(effectsTableRow(rows[i], width, format == "csv"));
}

void EffectsStream::finish() {
    assert(order.delivered() == rows.size());  // every row done
    if (format == "json") sink(effectsJsonTail());
    else if (explained) sink(explanationText(rows, *explained));
}
