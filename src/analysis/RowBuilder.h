#ifndef VEXIL_ANALYSIS_ROWBUILDER_H
#define VEXIL_ANALYSIS_ROWBUILDER_H

#include "analysis/SetRows.h"

// One set of numbers below a width, built before it becomes a row of a
// SetRows. It is held as sorted runs while it has at most as many runs as a
// bit set of the width has words, and as that bit set from then until clear:
// the same choice SetRows makes, so building a row costs about what storing
// it does and a sparse row never touches a word per number.
class RowBuilder {
public:
    explicit RowBuilder(uint32_t width);
    uint32_t width() const { return bitWidth; }
    bool dense() const { return isDense; }

    void clear();
    // Adds i, which lies above every member.
    void append(uint32_t i);
    void add(uint32_t i) {
        uint32_t run[2] = {i, i};
        uniteRuns(run, 1);
    }
    void toggle(uint32_t i);
    void unite(const SetRows& rows, uint32_t r);
    void unite(const RowBuilder& other);
    void subtract(const SetRows& rows, uint32_t r);
    // Every number below the width that is not a member, and only those.
    void complement();
    bool contains(uint32_t i) const;
    uint32_t count() const;

    // Runs (first, last pairs) while not dense; the bit set once dense.
    const GrowableArray<uint32_t>& runList() const { return runs; }
    const uint64_t* bits() const { return words.data; }

    // Row r of rows (of this width, not yet assigned) becomes this set.
    void store(SetRows& rows, uint32_t r) const;

    // Calls f(i) for every member, ascending.
    template <class F>
    void forEach(F f) const;

private:
    uint32_t bitWidth;
    uint32_t wordCount;
    bool isDense = false;
    GrowableArray<uint32_t> runs;    // disjoint, ascending, never touching
    GrowableArray<uint32_t> merged;  // scratch of the merges
    GrowableArray<uint64_t> words;   // wordCount words once dense

    void makeDense();
    // pairs: n runs as first, last, ascending and disjoint.
    void uniteRuns(const uint32_t* pairs, uint32_t n);
    void subtractRuns(const uint32_t* pairs, uint32_t n);
    // Takes the merge's result, going dense when it has too many runs.
    void takeMerged();
};

template <class F>
void RowBuilder::forEach(F f) const {
    if (isDense) {
        for (uint32_t k = 0; k < wordCount; k++) forEachBit(words[k], k * 64, f);
        return;
    }
    for (uint32_t k = 0; k < runs.count; k += 2)
        for (uint32_t i = runs[k]; i <= runs[k + 1]; i++) f(i);
}

#endif
