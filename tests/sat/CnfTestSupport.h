#ifndef VEXIL_TESTS_SAT_CNFTESTSUPPORT_H
#define VEXIL_TESTS_SAT_CNFTESTSUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sat/CnfInstance.h"

// Literals written as tokens: "a".."m" are elements 0..12 of variable group 0,
// "-a" their negations, "T" and "F" the constants.
inline Literal token(const std::string& t) {
    if (t == "T") return LiteralTrue;
    if (t == "F") return LiteralFalse;
    bool negated = t[0] == '-';
    return makeLiteral(0, static_cast<uint32_t>(t[negated ? 1 : 0] - 'a'), negated);
}

inline LiteralList literals(const std::vector<std::string>& tokens) {
    LiteralList list;
    for (const std::string& t : tokens) list.append(token(t));
    return list;
}

// Value of a literal of group 0 or a constant under an assignment of group 0 (bit i = element i).
inline bool evaluate(Literal a, uint32_t assignment) {
    if (a.isTrue()) return true;
    if (a.isFalse()) return false;
    bool value = (assignment >> a.index) & 1;
    return a.isNegated() ? !value : value;
}

// Solves with the first `width` elements of group 0 fixed to the assignment and the
// extra literals required, all through standing group 2.
inline bool satisfiableUnder(CnfInstance& cnf, uint32_t width, uint32_t assignment,
                             const std::vector<Literal>& extra = {}) {
    cnf.renewGroup(cnf.groupId(2));
    ClauseGroup g = cnf.groupId(2);
    for (uint32_t i = 0; i < width; i++) cnf.addUnit(makeLiteral(0, i, ((assignment >> i) & 1) == 0), g);
    for (const Literal& a : extra) cnf.addUnit(a, g);
    return cnf.solve();
}

// The literal equals f over every assignment of the first `width` elements of group 0.
template <class F>
::testing::AssertionResult definesFunction(CnfInstance& cnf, uint32_t width, Literal gate, F f) {
    for (uint32_t a = 0; a < (1u << width); a++) {
        bool expected = f(a);
        if (!satisfiableUnder(cnf, width, a, {expected ? gate : ~gate}) ||
            satisfiableUnder(cnf, width, a, {expected ? ~gate : gate}))
            return ::testing::AssertionFailure() << "differs at assignment " << a;
    }
    return ::testing::AssertionSuccess();
}

#endif
