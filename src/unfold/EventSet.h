#ifndef VEXIL_UNFOLD_EVENTSET_H
#define VEXIL_UNFOLD_EVENTSET_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "util/BitSet.h"

// A set of small numbers as its non-zero 64-bit words, in word bit set layout
// (util/BitSet.h): words[k] is the position of bits[k]; positions ascend.
// Suits both the small and the long local configurations of a prefix.
class EventSet {
public:
    std::vector<uint32_t> words;
    std::vector<uint64_t> bits;

    bool empty() const { return words.empty(); }
    void swap(EventSet& other) {
        words.swap(other.words);
        bits.swap(other.bits);
    }
    uint32_t count() const;
    bool contains(uint32_t i) const;
    // i must exceed every member.
    void appendLarger(uint32_t i);
    void unite(const EventSet& other);
    template <class Visit>
    void forEach(Visit visit) const {
        for (size_t k = 0; k < words.size(); k++) forEachBit(bits[k], words[k] << 6, visit);
    }
};

#endif
