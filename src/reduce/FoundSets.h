#ifndef VEXIL_REDUCE_FOUNDSETS_H
#define VEXIL_REDUCE_FOUNDSETS_H

#include <cstdint>

#include "util/GrowableArray.h"

// Sets of positions 0..n-1 found so far, each a sorted run of one flat array,
// with an index for the question whether a given set lies inside one of them.
// A small set is listed under each pair of its members, a large one under
// each member: a containing set holds every pair of the given set, so only
// the list of its rarest pair (and of its rarest member) needs a look. A pair's
// set has a signature of its members, which rules out most sets without
// reading them.
class FoundSets {
public:
    // Sets with at most this many members are listed under their pairs.
    static constexpr uint32_t PairedSize = 12;

    explicit FoundSets(uint32_t positions);

    uint32_t count() const { return starts.count - 1; }
    const uint32_t* begin(uint32_t k) const { return members.data + starts[k]; }
    const uint32_t* end(uint32_t k) const { return members.data + starts[k + 1]; }
    // The members: the set bits of the word array.
    void add(const uint64_t* set, uint32_t words);
    // Whether some found set contains the union of the bit sets a and b, which
    // together hold size members.
    bool containsUnion(const uint64_t* a, const uint64_t* b, uint32_t words, uint32_t size);
    // Frees the index once no more questions come; the sets stay readable.
    void releaseIndex();

private:
    static constexpr uint32_t None = UINT32_MAX;
    struct Occurrence {
        uint32_t set;
        uint32_t next;  // the previous occurrence under the same key, or None
    };
    struct Slot {
        uint64_t key;    // pair (a << 32 | b), a < b; UINT64_MAX when empty
        uint32_t first;  // its latest block
        uint32_t count;  // sets holding the pair
    };
    // A pair's list is a chain of blocks of set numbers, the latest first;
    // every block but the latest is full.
    static constexpr uint32_t BlockSets = 15;
    struct Block {
        uint32_t sets[BlockSets];
        uint32_t next;  // the block before, or None
    };
    GrowableArray<uint32_t> members;
    GrowableArray<uint32_t> starts;  // count() + 1 entries
    GrowableArray<uint32_t> signatures;  // by set: bit p % 32 for each member p
    GrowableArray<uint32_t> holding;  // by position: the number of found sets that hold it
    uint32_t largestSize = 0;
    // Pairs of the small sets, in an open-addressing table.
    GrowableArray<Slot> slots;
    uint32_t usedSlots = 0;
    GrowableArray<Block> blocks;
    // Members of the large sets.
    GrowableArray<Occurrence> largeOccurrences;
    GrowableArray<uint32_t> largeLatest, largeCount;  // by position
    GrowableArray<uint32_t> query;  // scratch: the members asked about

    Slot& slotOf(uint64_t key);
    void growTable();
    bool holdsAll(uint32_t set, const uint64_t* a, const uint64_t* b, uint32_t size) const;
    static uint32_t signatureBit(uint32_t p) { return 1u << (p & 31); }
};

#endif
