#ifndef VEXIL_UNFOLD_MARKSET_H
#define VEXIL_UNFOLD_MARKSET_H

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "unfold/EventSet.h"

// A dense set of small numbers whose changes are logged, so that they can be
// undone back to any earlier point. Empty after undoTo(0) when it started
// empty. Word bit set layout (util/BitSet.h).
class MarkSet {
public:
    void grow(uint32_t n) {
        if (bits.size() < wordsFor(n)) bits.resize(wordsFor(n), 0);
    }
    bool test(uint32_t i) const { return testBit(bits.data(), i); }
    bool empty() const { return log.empty(); }  // nothing set since the start
    size_t point() const { return log.size(); }
    void set(uint32_t i) { orWord(wordOf(i), bitOf(i)); }
    void unite(const EventSet& s) {
        for (size_t k = 0; k < s.words.size(); k++) orWord(s.words[k], s.bits[k]);
    }
    void undoTo(size_t p) {
        for (; log.size() > p; log.pop_back()) bits[log.back().first] = log.back().second;
    }
    uint64_t word(uint32_t w) const { return bits[w]; }

private:
    std::vector<uint64_t> bits;
    std::vector<std::pair<uint32_t, uint64_t>> log;  // (word, value before)

    void orWord(uint32_t w, uint64_t mask) {
        uint64_t v = bits[w] | mask;
        if (v == bits[w]) return;
        log.emplace_back(w, bits[w]);
        bits[w] = v;
    }
};

#endif
