/*
 * Hands the effects output to a sink piece by piece, in row order. start must come first, since it
 * writes the head and fixes the column widths that deliver uses, and finish comes last. In JSON
 * the evidence goes out inside each row; after a table or CSV it is set aside until finish.
 */
#include "apply/EffectsStream.h"

#include <algorithm>
#include <cassert>

#include "apply/EffectsJson.h"

EffectsStream::EffectsStream(std::vector<EffectsRow>& rows, uint32_t count, const std::string& format,
                             const TextSink& sink, const ConflictsExplained* explained)
    : rows(rows), format(format), sink(sink), explained(explained), order(count, [this](uint32_t i) { deliver(i); }) {}

EffectsStream::~EffectsStream() {
    if (spill) std::fclose(spill);
}

void EffectsStream::start(size_t longest, const NetEffects& figures) {
    before = figures;
    if (format == "json") {
        sink(effectsJsonHead(explained));
        return;
    }
    width = boundedWidths(longest, before);
    sink(effectsTableHead(width, format == "csv"));
    // If no temporary file can be made, spill stays null and deliver keeps all the evidence in
    // memory.
    if (explained) spill = std::tmpfile();
}

void EffectsStream::done(uint32_t i) {
    assert(i < rows.size());
    order.done(i);
}

void EffectsStream::deliver(uint32_t i) {
    EffectsRow& row = rows[i];
    if (format == "json") {
        sink(effectsJsonRow(row, i, explained));
    } else {
        sink(effectsTableRow(row, width, format == "csv"));
        if (explained) {
            std::string text = explanationOfRow(row, i, *explained);
            // Once a write fails, full stays set, so the file holds the earlier rows and held the
            // later ones. A partly written row goes to held whole and is not added to spilled, so
            // its stray bytes are never read back.
            full = full || !spill || std::fwrite(text.data(), 1, text.size(), spill) != text.size();
            if (full) held += text;
            else spilled += text.size();
        }
    }
    // Swapping with an empty vector releases the memory, which clear() need not do.
    std::vector<CodeConflict>().swap(row.conflictsAfter);
}

void EffectsStream::finish() {
    assert(order.delivered() == rows.size());  // every row done
    if (format == "json") {
        sink(effectsJsonTail());
        return;
    }
    if (!explained) return;
    sink(explanationHead(before, *explained));
    if (spilled > 0) {
        std::string chunk(1 << 20, '\0');
        bool readable = std::fflush(spill) == 0 && std::fseek(spill, 0, SEEK_SET) == 0;
        for (size_t left = spilled, n; readable && left > 0; left -= n) {
            n = std::fread(&chunk[0], 1, std::min(left, chunk.size()), spill);
            if (n == 0) break;  // a file that cannot be read back: what it lost is lost
            sink(chunk.substr(0, n));
        }
    }
    if (!held.empty()) sink(held);
}
