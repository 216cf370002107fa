#include "AdequateOrder.h"

int compareParikh(const uint32_t* a, size_t aSize, const uint32_t* b, size_t bSize) {
    size_t i = 0;
    for (; i < aSize && i < bSize; i++) {
        // Equal so far; the side with the smaller transition here holds one
        // more of it than the other.
        if (a[i] < b[i]) return 1;
        if (a[i] > b[i]) return -1;
    }
    if (i < aSize) return 1;   // a holds one more of a[i]
    if (i < bSize) return -1;
    return 0;
}

namespace {

uint32_t levelOf(uint64_t entry) { return static_cast<uint32_t>(entry >> 32); }

// The transitions of the Foata level that starts at `from`; returns where it ends.
size_t levelTransitions(const std::vector<uint64_t>& foata, size_t from, std::vector<uint32_t>& out) {
    out.clear();
    size_t i = from;
    for (; i < foata.size() && levelOf(foata[i]) == levelOf(foata[from]); i++)
        out.push_back(static_cast<uint32_t>(foata[i]));
    return i;
}

}  // namespace

int compareConfigurations(const ConfigurationKey& a, const ConfigurationKey& b) {
    if (a.size != b.size) return a.size < b.size ? -1 : 1;
    int c = compareParikh(a.parikh.data(), a.parikh.size(), b.parikh.data(), b.parikh.size());
    if (c) return c;
    std::vector<uint32_t> levelA, levelB;
    size_t i = 0, j = 0;
    while (i < a.foata.size() && j < b.foata.size()) {
        i = levelTransitions(a.foata, i, levelA);
        j = levelTransitions(b.foata, j, levelB);
        c = compareParikh(levelA.data(), levelA.size(), levelB.data(), levelB.size());
        if (c) return c;
    }
    return 0;
}
