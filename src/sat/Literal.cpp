/*
 * Sorts literals and reduces clauses and parities to a canonical form. The order puts constants
 * behind real literals, so normaliseClause can pop them off the end. It also keeps the literals of
 * one variable adjacent, so hasComplementaryPair and normaliseParity need to compare neighbours
 * only.
 */
#include "sat/Literal.h"

int compareLiterals(const Literal& a, const Literal& b) {
    bool aUninitialized = a.isUninitialized(), bUninitialized = b.isUninitialized();
    if (aUninitialized || bUninitialized) return aUninitialized == bUninitialized ? 0 : (aUninitialized ? 1 : -1);
    int c = compareUnsigned(a.groupIndex(), b.groupIndex());
    if (c) return c;
    c = compareUnsigned(a.index, b.index);
    if (c) return c;
    if (a.group == b.group) return 0;
    return a.isNegated() ? -1 : 1;
}

void negateAll(LiteralList& list) {
    for (Literal& a : list)
        if (!a.isUninitialized()) a = ~a;
}

void normaliseClause(LiteralList& list, uint32_t& trueCount, uint32_t& falseCount) {
    list.sort(compareLiterals);
    trueCount = 0;
    falseCount = 0;
    // The list must hold no LiteralUninitialized: it sorts last and would end both loops at once,
    // with the constants still in place.
    while (list.count > 0 && list.last().isTrue()) {
        list.pop();
        trueCount++;
    }
    while (list.count > 0 && list.last().isFalse()) {
        list.pop();
        falseCount++;
    }
}

bool hasComplementaryPair(const LiteralList& sorted) {
    for (uint32_t i = 1; i < sorted.count; i++)
        if (sorted[i - 1] == ~sorted[i]) return true;
    return false;
}

bool normaliseParity(LiteralList& list) {
    uint32_t trueCount, falseCount;
    normaliseClause(list, trueCount, falseCount);
    bool parity = (trueCount & 1) != 0;
    // Since ~x is x xor 1, dropping a sign flips the parity. For {~x, x, y, true} the parity goes
    // 1, then 0, and x cancels, leaving {y} with parity 0.
    for (Literal& a : list) {
        if (a.isNegated()) {
            a = a.positive();
            parity = !parity;
        }
    }
    // Sorting kept the literals of one variable together: equal neighbours cancel in pairs.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < list.count;) {
        if (i + 1 < list.count && list[i] == list[i + 1]) {
            i += 2;
        } else {
            list[kept++] = list[i++];
        }
    }
    list.truncate(kept);
    return parity;
}
