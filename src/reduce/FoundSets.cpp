#include "reduce/FoundSets.h"

FoundSets::FoundSets(uint32_t positions) {
    starts.append(0);
    for (uint32_t p = 0; p < positions; p++) {
        latest.append(None);
        sizeOf.append(0);
    }
}

void FoundSets::add(const uint64_t* set, uint32_t words) {
    uint32_t id = count();
    for (uint32_t k = 0; k < words; k++)
        for (uint64_t w = set[k]; w; w &= w - 1) {
            uint32_t p = k * 64 + static_cast<uint32_t>(__builtin_ctzll(w));
            members.append(p);
            occurrences.append(Occurrence{id, latest[p]});
            latest[p] = occurrences.count - 1;
            sizeOf[p]++;
        }
    starts.append(members.count);
    uint32_t size = starts[id + 1] - starts[id];
    if (size > largestSize) largestSize = size;
}

// A containing set holds every member of the union, so only the sets of the
// member held by the fewest need a look.
bool FoundSets::containsUnion(const uint64_t* a, const uint64_t* b, uint32_t words, uint32_t size) {
    if (size > largestSize || size == 0) return false;
    uint32_t rarest = None;
    for (uint32_t k = 0; k < words; k++)
        for (uint64_t w = a[k] | b[k]; w; w &= w - 1) {
            uint32_t p = k * 64 + static_cast<uint32_t>(__builtin_ctzll(w));
            if (sizeOf[p] == 0) return false;
            if (rarest == None || sizeOf[p] < sizeOf[rarest]) rarest = p;
        }
    for (uint32_t o = latest[rarest]; o != None; o = occurrences[o].next) {
        uint32_t s = occurrences[o].set;
        if (starts[s + 1] - starts[s] < size) continue;
        uint32_t inside = 0;
        for (const uint32_t* m = begin(s); m < end(s); m++)
            if (((a[*m >> 6] | b[*m >> 6]) >> (*m & 63)) & 1) inside++;
        if (inside == size) return true;
    }
    return false;
}
