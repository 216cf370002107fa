#ifndef VEXIL_REDUCE_PARITYSTACK_H
#define VEXIL_REDUCE_PARITYSTACK_H

#include <cstdint>

#include "util/GrowableArray.h"

// Linear equations over GF(2) in unknowns 0..n-1 that are decided in ascending
// order, kept in echelon form on a stack. The pivot of a row is its HIGHEST
// unknown: once every lower unknown is decided, the row forces its pivot.
// Rows are added with the unknowns below a bound already decided; those are
// substituted, so a row that reduces to 0 = 1 is a contradiction. Truncating
// the stack takes back the rows added since.
class ParityStack {
public:
    explicit ParityStack(uint32_t unknowns);

    uint32_t words() const { return width; }
    // A zeroed row to fill before add.
    uint64_t* scratch();
    // Adds the scratch row = rhs, the unknowns below decidedEnd taking their
    // values from the bit set chosen (those not in it are 0). Returns false,
    // leaving the stack as it was, when the row contradicts the others.
    bool add(bool rhs, uint32_t decidedEnd, const uint64_t* chosen);
    bool hasPivot(uint32_t p) const { return pivotOf[p] != None; }
    // The bit set of the pivots of the rows on the stack.
    const uint64_t* pivots() const { return pivotBits.data; }
    // The value the row with pivot p forces, all unknowns below p decided.
    bool forcedValue(uint32_t p, const uint64_t* chosen) const;

    uint32_t size() const { return sides.count; }
    void truncate(uint32_t newSize);

private:
    static constexpr uint32_t None = UINT32_MAX;
    uint32_t width;                   // words per row
    GrowableArray<uint64_t> rows;     // row k: rows[k * width .. (k + 1) * width)
    GrowableArray<uint8_t> sides;     // right-hand side of each row
    GrowableArray<uint32_t> pivotAt;  // pivot of each row
    GrowableArray<uint32_t> pivotOf;  // by unknown: its row, or None
    GrowableArray<uint64_t> pivotBits;
    GrowableArray<uint64_t> work;
};

#endif
