#ifndef VEXIL_REDUCE_FOUNDSETS_H
#define VEXIL_REDUCE_FOUNDSETS_H

#include <cstdint>

#include "util/GrowableArray.h"

// Sets of positions 0..n-1 found so far, each a sorted run of one flat array,
// with an index by member for the question whether a given set lies inside
// one of them.
class FoundSets {
public:
    explicit FoundSets(uint32_t positions);

    uint32_t count() const { return starts.count - 1; }
    uint32_t largest() const { return largestSize; }
    const uint32_t* begin(uint32_t k) const { return members.data + starts[k]; }
    const uint32_t* end(uint32_t k) const { return members.data + starts[k + 1]; }
    // members: the set bits of the word array, in ascending order.
    void add(const uint64_t* set, uint32_t words);
    // Whether some found set contains the union of the bit sets a and b, which
    // together hold size members.
    bool containsUnion(const uint64_t* a, const uint64_t* b, uint32_t words, uint32_t size);

private:
    static constexpr uint32_t None = UINT32_MAX;
    struct Occurrence {
        uint32_t set;
        uint32_t next;  // the previous occurrence of the same member, or None
    };
    GrowableArray<uint32_t> members;
    GrowableArray<uint32_t> starts;  // count() + 1 entries
    GrowableArray<Occurrence> occurrences;
    GrowableArray<uint32_t> latest;  // by member: its last occurrence, or None
    GrowableArray<uint32_t> sizeOf;  // by member: the number of found sets holding it
    uint32_t largestSize = 0;
};

#endif
