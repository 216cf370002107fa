/*
 * Checks how the records of a ReductionList are printed, sorted, filtered and compared. A record
 * is a set of transition indices with a token count, and the list holds the delayed transition
 * they share. The tests compare mostly through toText, so a set that lost its tokens on the way
 * would show in the text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrefixTestSupport.h"
#include "reduce/Reduction.h"

namespace {

// No events are needed. The indices 0 to 3 follow the order given here, and the sets below rely on
// it.
PrefixBuilder fourTransitions() {
    PrefixBuilder b;
    b.places({"p"}).transitions({"i.a+", "O.b-", "O.c+", "i.req-/2"});
    return b;
}

std::vector<std::string> texts(const Net& net, const ReductionList& list) {
    std::vector<std::string> lines;
    for (uint32_t k = 0; k < list.count(); k++) lines.push_back(toText(net, list, k));
    return lines;
}

TEST(Reduction, TextForm) {
    LoadedPrefix p(fourTransitions());
    struct Case {
        std::vector<uint32_t> set;  // transition indices
        uint32_t tokens;
        const char* text;
    };
    // Braces are left out for exactly one member but kept for none, and a token count of 0 gives a
    // plain arrow.
    const Case cases[] = {
        {{0, 1}, 0, "{i.a+,O.b-} --> O.c+"},
        {{0}, 1, "i.a+ -1-> O.c+"},
        {{}, 0, "{} --> O.c+"},
        {{0, 1, 3}, 1, "{i.a+,O.b-,i.req-/2} -1-> O.c+"},
    };
    ReductionList list(p.transition("O.c+"));
    for (const Case& k : cases) list.add(k.set.data(), static_cast<uint32_t>(k.set.size()), k.tokens);
    ASSERT_EQ(list.count(), 4u);
    for (uint32_t k = 0; k < 4; k++) EXPECT_EQ(toText(p.net(), list, k), cases[k].text);
}

// Sorting and filtering move whole records: each set keeps its tokens.
TEST(Reduction, SortBySizeThenMembersAndKeepOnlyKeepsOrder) {
    LoadedPrefix p(fourTransitions());
    ReductionList list(p.transition("O.c+"));
    const std::vector<std::vector<uint32_t>> sets = {{1, 3}, {0}, {0, 1, 3}, {3}, {0, 3}, {1}};
    for (size_t k = 0; k < sets.size(); k++)
        list.add(sets[k].data(), static_cast<uint32_t>(sets[k].size()), sets[k].size() == 2 ? 1 : 0);
    list.sort();
    const std::vector<std::string> sorted = {
        "i.a+ --> O.c+", "O.b- --> O.c+", "i.req-/2 --> O.c+", "{i.a+,i.req-/2} -1-> O.c+",
        "{O.b-,i.req-/2} -1-> O.c+", "{i.a+,O.b-,i.req-/2} --> O.c+",
    };
    EXPECT_EQ(texts(p.net(), list), sorted);
    // The result -1 rather than 0 also shows that no two neighbours are equal.
    for (uint32_t k = 1; k < list.count(); k++) EXPECT_EQ(reductionOrder(list, k - 1, list, k), -1) << k;
    EXPECT_EQ(reductionOrder(list, 2, list, 2), 0);

    GrowableArray<uint8_t> kept;
    // Flags belong to the sorted positions: 1, 3 and 4 stay, in their order.
    for (uint8_t flag : {0, 1, 0, 1, 1, 0}) kept.append(flag);
    list.keepOnly(kept);
    const std::vector<std::string> left = {"O.b- --> O.c+", "{i.a+,i.req-/2} -1-> O.c+", "{O.b-,i.req-/2} -1-> O.c+"};
    EXPECT_EQ(texts(p.net(), list), left);
}

TEST(Reduction, OrderComparesTheDelayedTransitionFirst) {
    LoadedPrefix p(fourTransitions());
    ReductionList early(p.transition("O.b-")), late(p.transition("O.c+"));
    // By size alone the three members would sort after the single one; O.b- before O.c+ decides
    // first.
    const uint32_t big[] = {0, 2, 3}, small[] = {0};
    early.add(big, 3, 0);
    late.add(small, 1, 0);
    EXPECT_EQ(reductionOrder(early, 0, late, 0), -1);
    EXPECT_EQ(reductionOrder(late, 0, early, 0), 1);
}

}  // namespace
