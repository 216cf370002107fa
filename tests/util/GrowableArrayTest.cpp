/*
 * Checks an array that manages its own storage, covering its growth, its release of storage and
 * its sorted operations. The expected values are written out, except for the sort, which is
 * compared with std::sort on generated data. The sorted operations take the same comparison as the
 * sort and are given input already in that order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "util/GrowableArray.h"

namespace {

std::vector<uint32_t> contents(const GrowableArray<uint32_t>& a) { return std::vector<uint32_t>(a.begin(), a.end()); }

GrowableArray<uint32_t> arrayOf(std::initializer_list<uint32_t> values) {
    GrowableArray<uint32_t> a;
    for (uint32_t v : values) a.append(v);
    return a;
}

// The capacities fit the needed count plus a third of it, rounded down: the seventh append gives 7
// + 2 = 9, the tenth 10 + 3 = 13. reserve(10) asks for room beyond the ten items held, and gets
// exactly 20.
TEST(GrowableArray, GrowsByAboutAThird) {
    GrowableArray<uint32_t> a;
    std::vector<uint32_t> capacities;
    for (uint32_t i = 0; i < 10; i++) {
        a.append(i);
        capacities.push_back(a.capacity);
    }
    EXPECT_EQ(capacities, (std::vector<uint32_t>{1, 2, 4, 4, 6, 6, 9, 9, 9, 13}));
    a.reserve(10);
    EXPECT_EQ(a.capacity, 20u);
}

TEST(GrowableArray, ShrinkToFitOfEmptyFreesStorage) {
    GrowableArray<uint32_t> a(8);
    a.shrinkToFit();
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.capacity, 0u);
    a.append(3);
    EXPECT_EQ(a.capacity, 1u);
}

TEST(GrowableArray, HeapSortMatchesStandardSort) {
    uint32_t seed = 12345;
    for (uint32_t n = 0; n < 60; n++) {
        GrowableArray<uint32_t> a;
        std::vector<uint32_t> expected;
        for (uint32_t i = 0; i < n; i++) {
            // Unsigned wraparound keeps the sequence repeatable. The seed carries on from one size
            // to the next, and only 17 distinct values make duplicates common.
            seed = seed * 1103515245u + 12345u;
            uint32_t v = (seed >> 16) % 17;
            a.append(v);
            expected.push_back(v);
        }
        a.sort(compareUnsigned);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(contents(a), expected) << "n=" << n;
    }
}

TEST(GrowableArray, SortedAlgorithms) {
    GrowableArray<uint32_t> a = arrayOf({1, 2, 2, 5});
    EXPECT_EQ(a.lowerBound(2u, compareUnsigned), 1u);
    // A value above all the others gives the count, one past the last index.
    EXPECT_EQ(a.lowerBound(6u, compareUnsigned), 4u);

    GrowableArray<uint32_t> u = arrayOf({5, 1, 5, 3, 1, 5});
    u.sortUnique(compareUnsigned);
    EXPECT_EQ(contents(u), (std::vector<uint32_t>{1, 3, 5}));
    GrowableArray<uint32_t> none;
    none.sortUnique(compareUnsigned);
    EXPECT_EQ(none.count, 0u);

    GrowableArray<uint32_t> r = arrayOf({1, 3, 3, 7});
    r.removeValue(4, compareUnsigned);
    EXPECT_EQ(contents(r), (std::vector<uint32_t>{1, 3, 3, 7}));
    r.removeValue(3, compareUnsigned);
    EXPECT_EQ(contents(r), (std::vector<uint32_t>{1, 7}));
    GrowableArray<uint32_t> same = arrayOf({4, 4});
    same.removeValue(4, compareUnsigned);
    EXPECT_EQ(same.count, 0u);
}

}  // namespace
