#ifndef VEXIL_UTIL_BITSET_H
#define VEXIL_UTIL_BITSET_H

#include <cstdint>

// Word bit sets, the one layout of every bit set and bit row: number i is
// bit i & 63 of the 64-bit word i >> 6.
inline uint32_t wordOf(uint32_t i) { return i >> 6; }
inline uint64_t bitOf(uint32_t i) { return 1ull << (i & 63); }
// The words a set of numbers below the width needs.
inline uint32_t wordsFor(uint32_t width) { return (width + 63) >> 6; }
inline bool testBit(const uint64_t* words, uint32_t i) { return (words[i >> 6] >> (i & 63)) & 1; }
inline void setBit(uint64_t* words, uint32_t i) { words[i >> 6] |= bitOf(i); }
inline void clearBit(uint64_t* words, uint32_t i) { words[i >> 6] &= ~bitOf(i); }
inline uint32_t bitCount(uint64_t word) { return static_cast<uint32_t>(__builtin_popcountll(word)); }
// The position (0 to 63) of the lowest set bit; the word is not 0.
inline uint32_t lowestBit(uint64_t word) { return static_cast<uint32_t>(__builtin_ctzll(word)); }
// The bits of the word below position n (0 to 63): none for 0.
inline uint64_t bitsBelow(uint32_t n) { return (1ull << n) - 1; }
// Calls visit(first + k) for every set bit k of the word, ascending; first is
// the number of the word's bit 0.
template <class Visit>
inline void forEachBit(uint64_t word, uint32_t first, Visit&& visit) {
    for (; word; word &= word - 1) visit(first + lowestBit(word));
}
// The same until test(number) holds; returns whether it did.
template <class Test>
inline bool anyBit(uint64_t word, uint32_t first, Test&& test) {
    for (; word; word &= word - 1)
        if (test(first + lowestBit(word))) return true;
    return false;
}
// Sets, or clears, bits first..last (both included).
void setRange(uint64_t* words, uint32_t first, uint32_t last);
void clearRange(uint64_t* words, uint32_t first, uint32_t last);

// A fixed-width set of small unsigned numbers in word bit set layout. Once
// sized, the storage is exactly (width >> 6) + 1 words and every bit at a
// position >= width is 0, so same-width sets compare word-wise.
class BitSet {
public:
    uint32_t width = 0;
    uint64_t* words = nullptr;

    BitSet() = default;
    explicit BitSet(uint32_t n) { resize(n); }
    BitSet(const BitSet& other);
    BitSet& operator=(const BitSet& other);
    ~BitSet();

    void resize(uint32_t n);
    void setAll();
    void clearAll();
    void set(uint32_t i) { setBit(words, i); }
    void clear(uint32_t i) { clearBit(words, i); }
    bool test(uint32_t i) const { return testBit(words, i); }
    uint32_t storageWords() const { return words ? (width >> 6) + 1 : 0; }
    // Frees the storage; the set becomes unsized.
    void release();
};

#endif
