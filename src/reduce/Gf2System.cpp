/*
 * Reduces each new equation by the stored rows, in one pass over the words, and then stores what
 * is left as a new row, drops it as redundant or marks the whole system contradictory.
 */
#include "reduce/Gf2System.h"

#include <cassert>

#include "util/BitSet.h"

Gf2System::Gf2System(uint32_t unknowns) : words(wordsFor(unknowns)) {
    for (uint32_t u = 0; u < unknowns; u++) pivotOf.append(UINT32_MAX);
    for (uint32_t k = 0; k < words; k++) scratch.append(0);
}

void Gf2System::add(const GrowableArray<uint32_t>& unknowns, bool rhs) {
    if (contradiction) return;
    for (uint32_t k = 0; k < words; k++) scratch[k] = 0;
    for (uint32_t u : unknowns) scratch[wordOf(u)] ^= bitOf(u);
    // Eliminate from the lowest unknown up: a row's pivot is its lowest
    // unknown, so XOR-ing it in clears that unknown and only touches higher ones.
    for (uint32_t k = 0; k < words; k++) {
        while (scratch[k]) {
            uint32_t u = k * 64 + lowestBit(scratch[k]);
            uint32_t r = pivotOf[u];
            if (r == UINT32_MAX) {
                pivotOf[u] = pivots.count;
                pivots.append(u);
                // Stops at word k at the latest, because scratch[k] is non-zero here.
                uint32_t last = words - 1;
                while (!scratch[last]) last--;
                start.append(rows.count);
                firstWord.append(k);
                length.append(last - k + 1);
                for (uint32_t j = k; j <= last; j++) rows.append(scratch[j]);
                sides.append(rhs);
                return;
            }
            assert(firstWord[r] == k);
            const uint64_t* row = rows.data + start[r];
            for (uint32_t j = 0; j < length[r]; j++) scratch[k + j] ^= row[j];
            rhs = rhs != (sides[r] != 0);
        }
    }
    // Every unknown has cancelled: with rhs false the equation already followed from the stored
    // rows. After {0,1} = 1 and {1} = 1, adding {0} = 1 ends here as 0 = 1.
    if (rhs) contradiction = true;
}
