#ifndef VEXIL_REDUCE_GF2SYSTEM_H
#define VEXIL_REDUCE_GF2SYSTEM_H

#include <cstdint>

#include "util/GrowableArray.h"

// Linear equations over GF(2) in a fixed number of unknowns, kept in echelon
// form as they are added. Once an added equation reduces to 0 = 1 the system
// has no solution, and it stays contradictory.
class Gf2System {
public:
    explicit Gf2System(uint32_t unknowns);

    // Adds sum of the unknowns in the list = rhs; the list may repeat unknowns
    // (pairs cancel).
    void add(const GrowableArray<uint32_t>& unknowns, bool rhs);
    bool contradictory() const { return contradiction; }
    uint32_t rank() const { return pivots.count; }

private:
    uint32_t words;
    bool contradiction = false;
    // Row k holds only the words from its pivot's word to its last non-zero
    // word (the others are zero): words firstWord[k] .. firstWord[k] +
    // length[k] - 1 of the full row, at rows[start[k] ..), and its right-hand
    // side sides[k]. Rows have distinct lowest unknowns (their pivots);
    // pivotOf[u] is the row whose pivot is u, or UINT32_MAX.
    GrowableArray<uint64_t> rows;
    GrowableArray<uint32_t> start;
    GrowableArray<uint32_t> firstWord;
    GrowableArray<uint32_t> length;
    GrowableArray<uint8_t> sides;
    GrowableArray<uint32_t> pivots;   // lowest unknown of each row
    GrowableArray<uint32_t> pivotOf;  // by unknown
    GrowableArray<uint64_t> scratch;
};

#endif
