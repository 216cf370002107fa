#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sat/XorWeightMemo.h"

namespace {

typedef std::vector<std::vector<uint32_t>> Family;

// Owns the element lists of one family for the memo's calls.
struct Sets {
    GrowableArray<ElementList*> lists;
    explicit Sets(const Family& family) {
        for (const auto& s : family) {
            ElementList* list = new ElementList();
            for (uint32_t e : s) list->append(e);
            lists.append(list);
        }
    }
    ~Sets() { lists.clearOwned(); }
};

bool find(const Family& family, XorTreeWeights& out) { return findXorWeights(Sets(family).lists, out); }
void remember(const Family& family, uint32_t nodes) { rememberXorWeights(Sets(family).lists, {nodes, 1, 2}); }

// A family of one set per element pair (k, k + 1), with first as its first element.
Family chainOf(uint32_t first, uint32_t sets) {
    Family f;
    for (uint32_t k = 0; k < sets; k++) f.push_back({first + k, first + k + 1});
    return f;
}

TEST(XorWeightMemo, FindsOnlyTheSameSetsInTheSameOrder) {
    clearXorWeights();
    remember({{0, 1}, {1, 2, 3}}, 7);
    const struct {
        Family probe;
        bool found;
    } cases[] = {
        {{{0, 1}, {1, 2, 3}}, true},
        {{{1, 2, 3}, {0, 1}}, false},     // the order of the sets makes the tree
        {{{0, 1}, {1, 2, 4}}, false},
        {{{0, 1, 1}, {2, 3}}, false},     // the same elements cut into other sets
        {{{0, 1}, {1, 2, 3}, {5, 6}}, false},
        {{{0, 1}}, false},
    };
    for (const auto& c : cases) {
        XorTreeWeights w{0, 0, 0};
        EXPECT_EQ(find(c.probe, w), c.found) << c.probe.size() << " sets";
        if (c.found) {
            EXPECT_EQ(w.nodes, 7u);
        }
    }
}

TEST(XorWeightMemo, TheOldestFamiliesLeaveFirst) {
    clearXorWeights();
    XorTreeWeights w;
    // More families than it holds: the first leaves, the last sixteen stay.
    for (uint32_t k = 0; k < 17; k++) remember(chainOf(10 * k, 3), k);
    EXPECT_FALSE(find(chainOf(0, 3), w));
    for (uint32_t k = 1; k < 17; k++) {
        ASSERT_TRUE(find(chainOf(10 * k, 3), w)) << k;
        EXPECT_EQ(w.nodes, k);
    }
    // Two large families do not fit together: the newer one pushes out all older ones.
    clearXorWeights();
    uint32_t large = MemoElements / 6 + 1;  // each set takes three places: two pass the room
    remember(chainOf(0, 2), 1);
    remember(chainOf(0, large), 2);
    remember(chainOf(1, large), 3);
    EXPECT_FALSE(find(chainOf(0, 2), w));
    EXPECT_FALSE(find(chainOf(0, large), w));
    ASSERT_TRUE(find(chainOf(1, large), w));
    EXPECT_EQ(w.nodes, 3u);
    // A family beyond the whole room is never held.
    remember(chainOf(0, MemoElements / 3 + 1), 4);
    EXPECT_FALSE(find(chainOf(0, MemoElements / 3 + 1), w));
    EXPECT_TRUE(find(chainOf(1, large), w));
    clearXorWeights();
}

}  // namespace
