/*
 * Keeps a parity system solvable, or reports that it is not, while unknowns lose their freedom one
 * by one. A new row and a row that lost its pivot both go through add, which substitutes known
 * values and eliminates until a new pivot or an empty row is left. Stored rows are not rewritten;
 * pivotOf changes instead, and its log lets undo bring it back.
 */
#include "reduce/ParityStack.h"

#include "util/BitSet.h"

ParityStack::ParityStack(uint32_t unknowns) : width(wordsFor(unknowns)) {
    for (uint32_t u = 0; u < unknowns; u++) pivotOf.append(None);
    for (uint32_t k = 0; k < width; k++) work.append(0);
}

uint64_t* ParityStack::scratch() {
    for (uint32_t k = 0; k < width; k++) work[k] = 0;
    return work.data;
}

bool ParityStack::add(bool rhs, const uint64_t* chosen, const uint64_t* free) {
    uint64_t* row = work.data;
    for (;;) {
        // Chosen unknowns move to the right-hand side; the others not free are 0.
        uint64_t sum = 0;
        int top = -1;
        for (uint32_t k = 0; k < width; k++) {
            sum ^= row[k] & chosen[k];
            row[k] &= free[k];
            if (row[k]) top = static_cast<int>(k);
        }
        if (bitCount(sum) & 1) rhs = !rhs;
        // No free unknown is left, so the row reads 0 = rhs.
        if (top < 0) return !rhs;
        // For top = 1 and a word of 4, 61 leading zeros give 64 + 63 - 61 = 66.
        uint32_t h = static_cast<uint32_t>(top) * 64 + 63 - static_cast<uint32_t>(__builtin_clzll(row[top]));
        uint32_t r = pivotOf[h];
        if (r == None) {
            log.append(Change{h, None});
            pivotOf[h] = sides.count;
            sides.append(rhs);
            for (uint32_t k = 0; k < width; k++) rows.append(row[k]);
            return true;
        }
        // Clears h; the stored row may hold unknowns chosen since it was stored.
        const uint64_t* other = rows.data + static_cast<size_t>(r) * width;
        for (uint32_t k = 0; k < width; k++) row[k] ^= other[k];
        rhs = rhs != (sides[r] != 0);
    }
}

bool ParityStack::fix(uint32_t p, const uint64_t* chosen, const uint64_t* free) {
    uint32_t r = pivotOf[p];
    if (r == None) return true;
    log.append(Change{p, r});
    pivotOf[p] = None;
    const uint64_t* old = rows.data + static_cast<size_t>(r) * width;
    // Copied because add reduces in work and may move rows when appending; row r itself stays for
    // undo to return to.
    for (uint32_t k = 0; k < width; k++) work[k] = old[k];
    return add(sides[r] != 0, chosen, free);
}

void ParityStack::undo(Mark m) {
    // Newest first, so a pivot changed twice ends at its oldest value.
    while (log.count > m.log) {
        Change c = log.pop();
        pivotOf[c.pivot] = c.previous;
    }
    sides.truncate(m.rows);
    rows.truncate(m.rows * width);
}
