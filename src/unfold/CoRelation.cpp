/*
 * Grows a symmetric bit matrix and reads rows from it. addGroup writes each new pair twice, once
 * in the row of either index, which keeps the two halves equal. It gets its storage from tile,
 * which creates what is lacking, while the const readers take an absent tile as zeros.
 */
#include "unfold/CoRelation.h"

namespace {

// The bits of the indices [from, to) that fall into block b.
uint64_t rangeMask(uint32_t b, uint32_t from, uint32_t to) {
    // to must lie past the start of block b, or hi wraps. For [70, 130) block 1 gives bits 6 to 63
    // and block 2 gives bits 0 and 1. A hi of 64 is handled apart because shifting by 64 is
    // undefined.
    uint32_t lo = from > (b << 6) ? from - (b << 6) : 0;
    uint32_t hi = to < ((b + 1) << 6) ? to - (b << 6) : 64;
    if (lo >= hi) return 0;
    uint64_t upTo = hi == 64 ? ~0ull : (1ull << hi) - 1;
    return upTo & ~((1ull << lo) - 1);
}

}  // namespace

uint64_t* CoRelation::tile(uint32_t rb, uint32_t cb) {
    std::vector<uint32_t>& line = tileNumber[rb];
    if (cb >= line.size()) line.resize(cb + 1, 0);
    if (!line[cb]) {
        // Chunks stay where they are when more are added, so tile pointers remain valid; the ()
        // zeroes the bits.
        if (tileCount % TilesPerChunk == 0) chunks.emplace_back(new uint64_t[64 * TilesPerChunk]());
        line[cb] = ++tileCount;
    }
    uint32_t t = line[cb] - 1;
    return chunks[t / TilesPerChunk].get() + 64 * (t % TilesPerChunk);
}

uint32_t CoRelation::addGroup(uint32_t n, const std::vector<uint64_t>& row) {
    // Taken before count grows, since row speaks of the old indices. A shorter row counts as zero
    // beyond its end.
    uint32_t first = count, words = rowWords();
    if (row.size() < words) words = static_cast<uint32_t>(row.size());
    count += n;
    tileNumber.resize(rowWords());
    if (!n) return first;
    uint32_t firstBlock = first >> 6, lastBlock = (count - 1) >> 6;
    // Columns: every old member gets the new indices.
    for (uint32_t cb = firstBlock; cb <= lastBlock; cb++) {
        uint64_t mask = rangeMask(cb, first, count);
        for (uint32_t k = 0; k < words; k++) {
            uint64_t w = row[k];
            if (!w) continue;
            uint64_t* t = tile(k, cb);
            for (; w; w &= w - 1) t[__builtin_ctzll(w)] |= mask;
        }
    }
    // Rows: each new index gets the old members and its siblings.
    for (uint32_t i = first; i < count; i++) {
        uint32_t rb = i >> 6;
        for (uint32_t k = 0; k < words; k++)
            if (row[k]) tile(rb, k)[i & 63] |= row[k];
        for (uint32_t cb = firstBlock; cb <= lastBlock; cb++) {
            uint64_t mask = rangeMask(cb, first, count);
            // An index is not concurrent with itself, so the diagonal stays 0.
            if (cb == rb) mask &= ~(1ull << (i & 63));
            if (mask) tile(rb, cb)[i & 63] |= mask;
        }
    }
    return first;
}

void CoRelation::copyRow(uint32_t a, std::vector<uint64_t>& row) const {
    row.assign(rowWords(), 0);
    for (uint32_t k = 0; k < row.size(); k++) {
        const uint64_t* t = tileIfAny(a >> 6, k);
        if (t) row[k] = t[a & 63];
    }
}

void CoRelation::intersectRow(uint32_t a, std::vector<uint64_t>& row) const {
    for (uint32_t k = 0; k < row.size(); k++) {
        if (!row[k]) continue;
        const uint64_t* t = tileIfAny(a >> 6, k);
        row[k] &= t ? t[a & 63] : 0;
    }
}
