/*
 * Packs many sets into two shared pools, one of run pairs and one of words, with an Entry per row
 * telling the form and the offset. After reset, each row is assigned once and its data goes to the
 * end of a pool, so rows may be filled in any order. The queries then branch on the form recorded
 * in the Entry.
 */
#include "analysis/SetRows.h"

#include <cassert>

void SetRows::reset(uint32_t rows, uint32_t width) {
    bitWidth = width;
    wordCount = wordsFor(width);
    denseCount = 0;
    entries.clear();
    entries.reserve(rows);
    // A fresh Entry has no runs, so a row reads as empty until it is assigned.
    for (uint32_t r = 0; r < rows; r++) entries.append(Entry());
    runPool.clear();
    wordPool.clear();
}

namespace {

// Runs start where a bit is set and the bit below it is clear.
uint32_t countRuns(const uint64_t* bits, uint32_t words, uint32_t& members) {
    uint32_t runs = 0;
    uint64_t carry = 0;
    members = 0;
    for (uint32_t k = 0; k < words; k++) {
        uint64_t w = bits[k];
        members += bitCount(w);
        // Bits 1, 2 and 4 give starts at 1 and 4, so two runs. The carry brings in bit 63 of the
        // word before, so a run crossing a word edge counts once.
        runs += bitCount(w & ~((w << 1) | carry));
        carry = w >> 63;
    }
    return runs;
}


}  // namespace

void SetRows::assign(uint32_t r, const uint64_t* bits) {
    Entry& e = entries[r];
    assert(e.count == 0 && e.runs == 0 && "a row is assigned once");
    uint32_t runs = countRuns(bits, wordCount, e.count);
    // A pair takes the room of one word, and a tie stays as runs. At width 64, one run is kept as
    // a pair and two become a word.
    if (runs > wordCount) {
        e.runs = Dense;
        e.at = wordPool.count;
        for (uint32_t k = 0; k < wordCount; k++) wordPool.append(bits[k]);
        denseCount++;
        return;
    }
    e.runs = runs;
    e.at = runPool.count;
    bool inRun = false;
    for (uint32_t k = 0; k < wordCount; k++) {
        uint64_t w = bits[k];
        // Walk the edges of the word: alternately the next set and the next clear bit.
        uint32_t i = 0;
        while (i < 64) {
            // Inverting the word inside a run makes the next clear bit the one to find. Zero means
            // no further edge in this word, and inRun carries over to the next.
            uint64_t rest = (inRun ? ~w : w) >> i;
            if (rest == 0) break;
            i += static_cast<uint32_t>(__builtin_ctzll(rest));
            // Bits 1, 2 and 4 write 1, 2, 4, 4. A run that ended with the previous word is closed
            // here at i = 0, giving k * 64 - 1.
            if (inRun) runPool.append(k * 64 + i - 1);
            else runPool.append(k * 64 + i);
            inRun = !inRun;
        }
    }
    // A run is still open only when it fills the last word to bit 63, so no clear bit closed it.
    if (inRun) runPool.append(bitWidth - 1);
    assert(runPool.count == e.at + 2 * runs);
}

void SetRows::assignRuns(uint32_t r, const uint32_t* pairs, uint32_t n) {
    Entry& e = entries[r];
    assert(e.count == 0 && e.runs == 0 && "a row is assigned once");
    if (n > wordCount) {
        GrowableArray<uint64_t> bits = emptyWords();
        for (uint32_t k = 0; k < n; k++) setRange(bits.data, pairs[2 * k], pairs[2 * k + 1]);
        assign(r, bits.data);
        return;
    }
    e.runs = n;
    e.at = runPool.count;
    for (uint32_t k = 0; k < 2 * n; k += 2) {
        assert(pairs[k] <= pairs[k + 1] && pairs[k + 1] < bitWidth);
        // A gap of at least one number is required: 1..3 may be followed by 5..6 but not by 4..6.
        assert(k == 0 || pairs[k - 1] + 1 < pairs[k]);
        e.count += pairs[k + 1] - pairs[k] + 1;
        runPool.append(pairs[k]);
        runPool.append(pairs[k + 1]);
    }
}

void SetRows::shrinkToFit() {
    runPool.shrinkToFit();
    wordPool.shrinkToFit();
}

bool SetRows::contains(uint32_t r, uint32_t i) const {
    const Entry& e = entries[r];
    if (e.runs == Dense) return testBit(wordPool.data + e.at, i);
    // First run whose last member is not below i.
    const uint32_t* run = runPool.data + e.at;
    uint32_t lo = 0, hi = e.runs;
    while (lo < hi) {
        uint32_t mid = (lo + hi) >> 1;
        if (run[2 * mid + 1] < i) lo = mid + 1;
        else hi = mid;
    }
    return lo < e.runs && run[2 * lo] <= i;
}

// Bits already set stay, so several rows can be gathered in one bit set.
void SetRows::uniteInto(uint32_t r, uint64_t* bits) const {
    const Entry& e = entries[r];
    if (e.runs == Dense) {
        const uint64_t* w = wordPool.data + e.at;
        for (uint32_t k = 0; k < wordCount; k++) bits[k] |= w[k];
        return;
    }
    const uint32_t* run = runPool.data + e.at;
    for (uint32_t k = 0; k < e.runs; k++) setRange(bits, run[2 * k], run[2 * k + 1]);
}

size_t SetRows::storageBytes() const {
    // Counts capacity, not use, so spare room shows until shrinkToFit.
    return sizeof(Entry) * static_cast<size_t>(entries.capacity) + sizeof(uint32_t) * static_cast<size_t>(runPool.capacity) +
           sizeof(uint64_t) * static_cast<size_t>(wordPool.capacity);
}
