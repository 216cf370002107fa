#ifndef VEXIL_SAT_LITERAL_H
#define VEXIL_SAT_LITERAL_H

#include <cstdint>
#include <cstdlib>

#include "util/GrowableArray.h"

// A formula literal: element `index` of variable group `group & 0x7FFFFFFF`,
// negated when bit 31 of `group` is set. Constants are recognised by `group` alone.
struct Literal {
    uint32_t group;
    uint32_t index;

    uint32_t groupIndex() const { return group & 0x7FFFFFFFu; }
    bool isNegated() const { return (group & 0x80000000u) != 0; }
    Literal positive() const { return Literal{group & 0x7FFFFFFFu, index}; }
    bool isConstant() const { return groupIndex() == 0x7FFFFFFEu; }
    bool isTrue() const { return group == 0x7FFFFFFEu; }
    bool isFalse() const { return group == 0xFFFFFFFEu; }
    bool isUninitialized() const { return group == 0xFFFFFFFFu; }
    bool sameVariable(Literal b) const { return groupIndex() == b.groupIndex() && index == b.index; }
    // Negation flips bit 31: it maps LiteralTrue and LiteralFalse onto each other.
    Literal operator~() const { return Literal{group ^ 0x80000000u, index}; }
    bool operator==(Literal b) const { return group == b.group && index == b.index; }
    bool operator!=(Literal b) const { return !(*this == b); }
};

constexpr Literal LiteralTrue{0x7FFFFFFEu, 0xFFFFFFFFu};
constexpr Literal LiteralFalse{0xFFFFFFFEu, 0xFFFFFFFFu};
constexpr Literal LiteralUninitialized{0xFFFFFFFFu, 0xFFFFFFFFu};

inline Literal makeLiteral(uint32_t group, uint32_t index, bool negated = false) {
    return Literal{group | (negated ? 0x80000000u : 0u), index};
}

typedef GrowableArray<Literal> LiteralList;

// Literals of one variable stand together, the negated one first; the constants
// follow every real literal (LiteralFalse before LiteralTrue); LiteralUninitialized
// is greatest.
int compareLiterals(const Literal& a, const Literal& b);

// Negates every literal of the list except LiteralUninitialized.
void negateAll(LiteralList& list);

// Sorts the list and strips LiteralTrue (counted in trueCount), then LiteralFalse
// (falseCount) from its end. Works in place: callers pass a copy.
void normaliseClause(LiteralList& list, uint32_t& trueCount, uint32_t& falseCount);
// On a sorted list: two neighbours are a literal and its negation.
bool hasComplementaryPair(const LiteralList& sorted);

// Turns the list in place into ascending distinct positive literals and returns the
// parity bit: the parity of the given list is that of the result, negated when set.
bool normaliseParity(LiteralList& list);

#endif
