/*
 * Checks the constants and ordering of literals and the functions that bring literal lists into a
 * normal form. The lists are built mostly from tokens, changed in place by the function under test
 * and then compared position by position, so the order of a result counts as much as its content.
 */
#include <gtest/gtest.h>

#include "CnfTestSupport.h"
#include "sat/Literal.h"

namespace {

TEST(Literal, ConstantsNegateIntoEachOther) {
    EXPECT_EQ(~LiteralTrue, LiteralFalse);
    EXPECT_EQ(~LiteralFalse, LiteralTrue);
    EXPECT_TRUE(LiteralTrue.isConstant());
    EXPECT_TRUE(LiteralFalse.isConstant());
    EXPECT_FALSE(LiteralUninitialized.isConstant());
    EXPECT_FALSE(token("a").isConstant());
}

// The group is compared before the index: element 0xFFFFFFFF of group 0 still comes ahead of
// element 0 of group 1. Between the two literals of one element the negated one goes first.
TEST(Literal, OrderGroupsVariablesNegatedFirstConstantsThenUninitializedLast) {
    LiteralList list;
    for (Literal a : {LiteralUninitialized, LiteralTrue, makeLiteral(1, 0), token("b"), LiteralFalse,
                      token("a"), token("-b"), makeLiteral(0, 0xFFFFFFFFu), token("-a")})
        list.append(a);
    list.sort(compareLiterals);
    const Literal expected[] = {token("-a"), token("a"), token("-b"), token("b"), makeLiteral(0, 0xFFFFFFFFu),
                                makeLiteral(1, 0), LiteralFalse, LiteralTrue, LiteralUninitialized};
    ASSERT_EQ(list.count, 9u);
    for (uint32_t i = 0; i < 9; i++) EXPECT_EQ(list[i], expected[i]) << i;
    EXPECT_EQ(compareLiterals(LiteralUninitialized, LiteralUninitialized), 0);
}

TEST(Literal, NegateAllKeepsUninitialized) {
    LiteralList list = literals({"a", "-b", "T"});
    list.append(LiteralUninitialized);
    negateAll(list);
    EXPECT_EQ(list[0], token("-a"));
    EXPECT_EQ(list[1], token("b"));
    EXPECT_EQ(list[2], LiteralFalse);
    EXPECT_EQ(list[3], LiteralUninitialized);
}

TEST(Literal, NormaliseClauseStripsAndCountsConstants) {
    LiteralList list = literals({"T", "b", "F", "a", "T", "F", "F"});
    uint32_t t, f;
    normaliseClause(list, t, f);
    EXPECT_EQ(t, 2u);
    EXPECT_EQ(f, 3u);
    ASSERT_EQ(list.count, 2u);
    EXPECT_EQ(list[0], token("a"));
    EXPECT_EQ(list[1], token("b"));
}

// The XOR of input equals the XOR of output, flipped when parity is true; output holds only
// positive literals in ascending order.
struct ParityCase {
    std::vector<std::string> input;
    std::vector<std::string> output;
    bool parity;
};

TEST(Literal, NormaliseParityCancelsPairsAndFoldsSigns) {
    // In the last row -c with c leaves 1 and b with -b leaves 1, so the two flips cancel: empty
    // list, parity false.
    const ParityCase cases[] = {
        {{}, {}, false},
        {{"a", "a"}, {}, false},
        {{"a", "-a"}, {}, true},
        {{"-a"}, {"a"}, true},
        {{"a", "T"}, {"a"}, true},
        {{"a", "T", "T", "F"}, {"a"}, false},
        {{"c", "a", "b", "a", "a"}, {"a", "b", "c"}, false},
        {{"-c", "b", "-b", "c"}, {}, false},
    };
    for (const ParityCase& c : cases) {
        LiteralList list = literals(c.input);
        bool parity = normaliseParity(list);
        LiteralList expected = literals(c.output);
        EXPECT_EQ(parity, c.parity) << ::testing::PrintToString(c.input);
        ASSERT_EQ(list.count, expected.count) << ::testing::PrintToString(c.input);
        for (uint32_t i = 0; i < list.count; i++) EXPECT_EQ(list[i], expected[i]);
    }
}

}  // namespace
