#ifndef VEXIL_REDUCE_PARITYSTACK_H
#define VEXIL_REDUCE_PARITYSTACK_H

#include <cstdint>

#include "util/GrowableArray.h"

// Linear equations over GF(2) in unknowns 0..n-1, each unknown chosen (1),
// free, or else 0, as bit sets the caller keeps. The rows are kept in echelon
// form over the free unknowns, the pivot of a row being its highest free
// unknown: distinct pivots mean the system has a solution in the free
// unknowns. When an unknown stops being free, the row whose pivot it was is
// reduced again (fix); a row that reduces to 0 = 1 is a contradiction. Rows
// live on a stack, and undo takes back everything done since a mark.
class ParityStack {
public:
    struct Mark {
        uint32_t rows, log;
    };

    explicit ParityStack(uint32_t unknowns);

    // A zeroed row to fill before add.
    uint64_t* scratch();
    // Adds the scratch row = rhs. Returns false on a contradiction; the stack
    // may then hold rows to be taken back by undo.
    bool add(bool rhs, const uint64_t* chosen, const uint64_t* free);
    // p has just stopped being free (chosen or 0): its row, if any, is reduced
    // again. Returns false on a contradiction.
    bool fix(uint32_t p, const uint64_t* chosen, const uint64_t* free);

    Mark mark() const { return Mark{sides.count, log.count}; }
    void undo(Mark m);

private:
    static constexpr uint32_t None = UINT32_MAX;
    struct Change {
        uint32_t pivot, previous;  // pivotOf[pivot] was previous
    };
    uint32_t width;                   // words per row
    GrowableArray<uint64_t> rows;     // row k: rows[k * width .. (k + 1) * width)
    GrowableArray<uint8_t> sides;     // right-hand side of each row
    GrowableArray<uint32_t> pivotOf;  // by unknown: the row it is the pivot of, or None
    GrowableArray<Change> log;
    GrowableArray<uint64_t> work;
};

#endif
