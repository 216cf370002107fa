/*
 * Fills and clears runs of bits with word masks, and manages the storage of BitSet. Copying and
 * resizing both go through reallocOrDie, and every path that changes a sized set leaves the bits
 * past the width 0, which word-wise comparison relies on.
 */
#include "util/BitSet.h"

#include <cstdlib>
#include <cstring>

#include "util/Memory.h"

// Needs first <= last. For 60..130, low covers bits 60 to 63 of word 0, word 1 is filled whole,
// and high covers bits 0 to 2 of word 2.
void setRange(uint64_t* words, uint32_t first, uint32_t last) {
    uint32_t a = first >> 6, b = last >> 6;
    uint64_t low = ~0ull << (first & 63);
    uint64_t high = ~0ull >> (63 - (last & 63));
    if (a == b) {
        words[a] |= low & high;
        return;
    }
    words[a] |= low;
    for (uint32_t k = a + 1; k < b; k++) words[k] = ~0ull;
    words[b] |= high;
}

void clearRange(uint64_t* words, uint32_t first, uint32_t last) {
    uint32_t a = first >> 6, b = last >> 6;
    uint64_t low = ~0ull << (first & 63);
    uint64_t high = ~0ull >> (63 - (last & 63));
    if (a == b) {
        words[a] &= ~(low & high);
        return;
    }
    words[a] &= ~low;
    for (uint32_t k = a + 1; k < b; k++) words[k] = 0;
    words[b] &= ~high;
}

BitSet::BitSet(const BitSet& other) { *this = other; }

BitSet& BitSet::operator=(const BitSet& other) {
    if (this == &other) return *this;
    if (!other.words) {
        release();
        return *this;
    }
    uint32_t n = other.storageWords();
    words = static_cast<uint64_t*>(reallocOrDie(words, sizeof(uint64_t) * n));
    std::memcpy(words, other.words, sizeof(uint64_t) * n);
    width = other.width;
    return *this;
}

BitSet::~BitSet() { std::free(words); }

void BitSet::release() {
    std::free(words);
    words = nullptr;
    width = 0;
}

// Keeps the members below n. Shrinking from 130 to 70 goes from 3 words to 2 and masks the last to
// its low 6 bits, so a later growth finds no stale members.
void BitSet::resize(uint32_t n) {
    uint32_t oldWords = storageWords();
    uint32_t newWords = (n >> 6) + 1;
    words = static_cast<uint64_t*>(reallocOrDie(words, sizeof(uint64_t) * newWords));
    if (newWords > oldWords) {
        std::memset(words + oldWords, 0, sizeof(uint64_t) * (newWords - oldWords));
        // Bits of the old last word at or above the old width are already 0.
    } else {
        words[newWords - 1] &= bitsBelow(n & 63);
    }
    width = n;
}

void BitSet::setAll() {
    uint32_t full = width >> 6;
    std::memset(words, 0xFF, sizeof(uint64_t) * full);
    words[full] = bitsBelow(width & 63);
}

void BitSet::clearAll() {
    if (words) std::memset(words, 0, sizeof(uint64_t) * ((width >> 6) + 1));
}
