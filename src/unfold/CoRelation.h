#ifndef VEXIL_UNFOLD_CORELATION_H
#define VEXIL_UNFOLD_CORELATION_H

#include <cstdint>
#include <memory>
#include <vector>

// The concurrency relation of conditions, kept incrementally as a symmetric
// bit matrix over dense indices 0, 1, ... It is stored in tiles of 64 x 64
// bits, allocated when they get their first bit, so that making a new
// condition concurrent with many old ones writes a few tiles in sequence.
// Rows are handed out as bit vectors: bit i of word i >> 6.
class CoRelation {
public:
    uint32_t size() const { return count; }
    uint32_t rowWords() const { return (count + 63) >> 6; }
    bool test(uint32_t a, uint32_t b) const {
        const uint64_t* t = tileIfAny(a >> 6, b >> 6);
        return t && ((t[a & 63] >> (b & 63)) & 1);
    }
    // Adds n indices, concurrent with each other and with the members of `row`,
    // a bit vector over the existing indices. Returns the first new index.
    uint32_t addGroup(uint32_t n, const std::vector<uint64_t>& row);
    // The row of a, as a bit vector of rowWords() words.
    void copyRow(uint32_t a, std::vector<uint64_t>& row) const;
    // row &= the row of a.
    void intersectRow(uint32_t a, std::vector<uint64_t>& row) const;
    uint64_t tileBytes() const { return static_cast<uint64_t>(tileCount) * sizeof(uint64_t) * 64; }

private:
    static const uint32_t TilesPerChunk = 1024;
    uint32_t count = 0;
    // tileNumber[rb][cb]: 1 + the tile holding rows 64rb.. and columns 64cb..; 0 while all zero.
    std::vector<std::vector<uint32_t>> tileNumber;
    std::vector<std::unique_ptr<uint64_t[]>> chunks;
    uint32_t tileCount = 0;

    const uint64_t* tileIfAny(uint32_t rb, uint32_t cb) const {
        if (cb >= tileNumber[rb].size() || !tileNumber[rb][cb]) return nullptr;
        uint32_t t = tileNumber[rb][cb] - 1;
        return chunks[t / TilesPerChunk].get() + 64 * (t % TilesPerChunk);
    }
    uint64_t* tile(uint32_t rb, uint32_t cb);
};

#endif
