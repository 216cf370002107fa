#include <gtest/gtest.h>

#include "unfold/AdequateOrder.h"

namespace {

// Parikh vectors compare as vectors of counts: at the first transition whose
// counts differ, fewer occurrences come first.
TEST(AdequateOrder, ParikhVectorsCompareByCounts) {
    struct Case {
        ParikhVector a, b;
        int expected;
    } cases[] = {
        {{{0, 1}, {2, 1}}, {{1, 2}}, 1},          // a has transition 0, b has none
        {{{0, 2}}, {{0, 1}, {1, 1}}, 1},          // two against one occurrence of 0
        {{{0, 1}, {1, 1}}, {{0, 1}, {2, 1}}, 1},  // equal on 0, then 1 against none
        {{{0, 1}}, {{0, 1}, {1, 1}}, -1},
        {{{3, 2}}, {{3, 2}}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compareParikh(c.a, c.b), c.expected);
        EXPECT_EQ(compareParikh(c.b, c.a), -c.expected);
    }
}

TEST(AdequateOrder, SizeFirstThenParikhThenFoata) {
    ConfigurationKey small{2, {{5, 2}}, {}}, large{3, {{0, 3}}, {}};
    EXPECT_EQ(compareSizeAndParikh(small, large), -1);
    ConfigurationKey a{2, {{0, 1}, {1, 1}}, {{{0, 1}}, {{1, 1}}}};
    ConfigurationKey b{2, {{0, 1}, {1, 1}}, {{{0, 1}, {1, 1}}}};
    EXPECT_EQ(compareSizeAndParikh(a, b), 0);
    EXPECT_EQ(compareFoata(a, b), -1);
    EXPECT_EQ(compareFoata(b, a), 1);
}

}  // namespace
