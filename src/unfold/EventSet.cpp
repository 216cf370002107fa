/*
 * Searches, extends and merges sets held as two parallel arrays, word positions and their non-zero
 * words. contains uses a binary search and unite a single merging pass, so both need ascending
 * positions; appendLarger keeps that order by touching the last word alone.
 */
#include "unfold/EventSet.h"

#include <algorithm>

uint32_t EventSet::count() const {
    uint32_t n = 0;
    for (uint64_t w : bits) n += bitCount(w);
    return n;
}

bool EventSet::contains(uint32_t i) const {
    auto at = std::lower_bound(words.begin(), words.end(), wordOf(i));
    return at != words.end() && *at == wordOf(i) && ((bits[at - words.begin()] >> (i & 63)) & 1);
}

void EventSet::appendLarger(uint32_t i) {
    if (words.empty() || words.back() != wordOf(i)) {
        words.push_back(wordOf(i));
        bits.push_back(0);
    }
    bits.back() |= bitOf(i);
}

void EventSet::unite(const EventSet& other) {
    if (other.empty()) return;
    if (empty()) {
        *this = other;
        return;
    }
    // The smaller position is taken first, and words at the same position are joined: {1, 70} and
    // {2} give positions 0 and 1 with the words 6 and 64.
    std::vector<uint32_t> w;
    std::vector<uint64_t> b;
    w.reserve(words.size() + other.words.size());
    b.reserve(words.size() + other.words.size());
    size_t i = 0, j = 0;
    while (i < words.size() || j < other.words.size()) {
        if (j == other.words.size() || (i < words.size() && words[i] < other.words[j])) {
            w.push_back(words[i]);
            b.push_back(bits[i++]);
        } else if (i == words.size() || other.words[j] < words[i]) {
            w.push_back(other.words[j]);
            b.push_back(other.bits[j++]);
        } else {
            w.push_back(words[i]);
            b.push_back(bits[i++] | other.bits[j++]);
        }
    }
    words.swap(w);
    bits.swap(b);
}
