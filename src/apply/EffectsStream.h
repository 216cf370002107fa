#ifndef VEXIL_APPLY_EFFECTSSTREAM_H
#define VEXIL_APPLY_EFFECTSSTREAM_H

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "apply/EffectsTable.h"
#include "util/InOrder.h"

// Text handed on piece by piece; the pieces in order make the whole.
using TextSink = std::function<void(const std::string& piece)>;

// The effects rows written while they are computed, in their order: the head
// once the original's figures are known, each row once it and every row
// before it are done, then the tail (and the evidence of the conflicts after
// a table). Table columns take boundedWidths; CSV and JSON are the bytes of
// the whole output. rows, which will hold count rows, is read at delivery: a
// row must be complete when it is marked done. Its evidence is dropped once
// written (after a table it waits in a temporary file), so that only the rows
// not yet delivered hold theirs.
class EffectsStream {
public:
    EffectsStream(std::vector<EffectsRow>& rows, uint32_t count, const std::string& format, const TextSink& sink,
                  const ConflictsExplained* explained);
    ~EffectsStream();
    EffectsStream(const EffectsStream&) = delete;
    EffectsStream& operator=(const EffectsStream&) = delete;

    // longest: the longest reduction.
    void start(size_t longest, const NetEffects& before);
    // Row i is done; from any thread, each row once.
    void done(uint32_t i);
    // After every row.
    void finish();

private:
    std::vector<EffectsRow>& rows;
    const std::string format;
    const TextSink sink;
    const ConflictsExplained* explained;
    std::vector<size_t> width;
    NetEffects before;
    std::FILE* spill = nullptr;  // the evidence after a table, row by row, its first spilled bytes
    size_t spilled = 0;
    bool full = false;           // a write to spill failed: that row's evidence and the later ones are held
    std::string held;
    InOrder order;

    void deliver(uint32_t i);
};

#endif
