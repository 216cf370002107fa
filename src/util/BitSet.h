#ifndef VEXIL_UTIL_BITSET_H
#define VEXIL_UTIL_BITSET_H

#include <cstdint>

// A fixed-width set of small unsigned numbers: bit i lives in byte i >> 3 under
// mask 1 << (i & 7). Once sized, the storage is exactly (width >> 3) + 1 bytes and
// every bit at a position >= width is 0, so same-width sets compare byte-wise.
class BitSet {
public:
    uint32_t width = 0;
    uint8_t* bytes = nullptr;

    BitSet() = default;
    explicit BitSet(uint32_t n) { resize(n); }
    BitSet(const BitSet& other);
    BitSet& operator=(const BitSet& other);
    ~BitSet();

    void resize(uint32_t n);
    void setAll();
    void clearAll();
    void set(uint32_t i) { bytes[i >> 3] |= static_cast<uint8_t>(1u << (i & 7)); }
    void clear(uint32_t i) { bytes[i >> 3] &= static_cast<uint8_t>(~(1u << (i & 7))); }
    bool test(uint32_t i) const { return (bytes[i >> 3] >> (i & 7)) & 1u; }
    uint32_t storageBytes() const { return bytes ? (width >> 3) + 1 : 0; }
    // Frees the storage; the set becomes unsized.
    void release();
};

#endif
