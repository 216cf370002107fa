#ifndef VEXIL_ANALYSIS_SETROWS_H
#define VEXIL_ANALYSIS_SETROWS_H

#include <cstddef>
#include <cstdint>

#include "util/BitSet.h"
#include "util/GrowableArray.h"

// One set of numbers below a common width per row. Each row is kept either as
// a sorted list of runs (inclusive intervals) or as a word bit set, whichever
// takes less room: chains and other ordered pasts compress to a few runs, and
// no row ever takes more than a bit set of the width. Read-only once filled.
class SetRows {
public:
    // rows empty rows over numbers 0 .. width - 1.
    void reset(uint32_t rows, uint32_t width);
    uint32_t rowCount() const { return entries.count; }
    uint32_t width() const { return bitWidth; }
    // Words of a bit set of the width: the size of the scratch that assign reads.
    uint32_t words() const { return wordCount; }
    // A bit set of words() words, all clear.
    GrowableArray<uint64_t> emptyWords() const {
        GrowableArray<uint64_t> bits(wordCount);
        for (uint32_t k = 0; k < wordCount; k++) bits.append(0);
        return bits;
    }

    // Row r becomes the set of the bit set (words() words, no bit at or above the width).
    void assign(uint32_t r, const uint64_t* bits);
    // Row r becomes the set of n runs (first, last pairs, ascending, disjoint
    // and not touching), stored as they are when n is at most words().
    void assignRuns(uint32_t r, const uint32_t* pairs, uint32_t n);
    // Gives back the pools' spare capacity once every row is assigned.
    void shrinkToFit();
    uint32_t count(uint32_t r) const { return entries[r].count; }
    bool contains(uint32_t r, uint32_t i) const;
    // Sets the bits of row r's members in a bit set of words() words.
    void uniteInto(uint32_t r, uint64_t* bits) const;
    // Calls f(i) for every member of row r, ascending.
    template <class F>
    void forEach(uint32_t r, F f) const;

    bool isDense(uint32_t r) const { return entries[r].runs == Dense; }
    // Row r's runs as first, last pairs, n of them, when it is not a bit set.
    const uint32_t* runsOf(uint32_t r, uint32_t& n) const {
        n = entries[r].runs;
        return runPool.data + entries[r].at;
    }
    // Row r's words() words when it is a bit set.
    const uint64_t* wordsOf(uint32_t r) const { return wordPool.data + entries[r].at; }

    size_t storageBytes() const;
    uint32_t denseRows() const { return denseCount; }

private:
    static constexpr uint32_t Dense = UINT32_MAX;
    struct Entry {
        uint32_t count = 0;  // members
        uint32_t runs = 0;   // number of runs, or Dense
        uint32_t at = 0;     // first run pair in runPool, or first word in wordPool
    };
    uint32_t bitWidth = 0;
    uint32_t wordCount = 0;
    uint32_t denseCount = 0;
    GrowableArray<Entry> entries;
    GrowableArray<uint32_t> runPool;  // pairs first, last
    GrowableArray<uint64_t> wordPool;
};

template <class F>
void SetRows::forEach(uint32_t r, F f) const {
    const Entry& e = entries[r];
    if (e.runs == Dense) {
        const uint64_t* w = wordPool.data + e.at;
        for (uint32_t k = 0; k < wordCount; k++) forEachBit(w[k], k * 64, f);
        return;
    }
    const uint32_t* run = runPool.data + e.at;
    for (uint32_t k = 0; k < e.runs; k++)
        for (uint32_t i = run[2 * k]; i <= run[2 * k + 1]; i++) f(i);
}

#endif
