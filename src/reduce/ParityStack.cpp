#include "reduce/ParityStack.h"

#include <cassert>

ParityStack::ParityStack(uint32_t unknowns) : width((unknowns + 63) / 64) {
    for (uint32_t u = 0; u < unknowns; u++) pivotOf.append(None);
    for (uint32_t k = 0; k < width; k++) {
        pivotBits.append(0);
        work.append(0);
    }
}

uint64_t* ParityStack::scratch() {
    for (uint32_t k = 0; k < width; k++) work[k] = 0;
    return work.data;
}

bool ParityStack::add(bool rhs, uint32_t decidedEnd, const uint64_t* chosen) {
    uint64_t* row = work.data;
    uint32_t full = decidedEnd >> 6;
    uint64_t lowMask = (decidedEnd & 63) ? (1ull << (decidedEnd & 63)) - 1 : 0;
    int top = static_cast<int>(width) - 1;
    for (;;) {
        // Substitute the decided unknowns.
        uint64_t sum = 0;
        for (uint32_t k = 0; k < full; k++) {
            sum ^= row[k] & chosen[k];
            row[k] = 0;
        }
        if (lowMask) {
            sum ^= row[full] & chosen[full] & lowMask;
            row[full] &= ~lowMask;
        }
        if (__builtin_popcountll(sum) & 1) rhs = !rhs;
        while (top >= 0 && !row[top]) top--;
        if (top < 0) return !rhs;
        uint32_t h = static_cast<uint32_t>(top) * 64 + 63 - static_cast<uint32_t>(__builtin_clzll(row[top]));
        assert(h >= decidedEnd);
        uint32_t r = pivotOf[h];
        if (r == None) {
            pivotOf[h] = sides.count;
            pivotAt.append(h);
            sides.append(rhs);
            pivotBits[h >> 6] |= 1ull << (h & 63);
            for (uint32_t k = 0; k < width; k++) rows.append(row[k]);
            return true;
        }
        // Clears h; the stored row reaches no higher.
        const uint64_t* other = rows.data + static_cast<size_t>(r) * width;
        for (int k = 0; k <= top; k++) row[k] ^= other[k];
        rhs = rhs != (sides[r] != 0);
    }
}

bool ParityStack::forcedValue(uint32_t p, const uint64_t* chosen) const {
    uint32_t r = pivotOf[p];
    assert(r != None);
    const uint64_t* row = rows.data + static_cast<size_t>(r) * width;
    uint64_t sum = 0;
    for (uint32_t k = 0; k <= (p >> 6); k++) sum ^= row[k] & chosen[k];
    return (sides[r] != 0) != ((__builtin_popcountll(sum) & 1) != 0);
}

void ParityStack::truncate(uint32_t newSize) {
    while (sides.count > newSize) {
        uint32_t h = pivotAt.pop();
        sides.pop();
        pivotOf[h] = None;
        pivotBits[h >> 6] &= ~(1ull << (h & 63));
    }
    rows.truncate(newSize * width);
}
