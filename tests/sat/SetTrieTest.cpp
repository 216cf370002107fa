/*
 * Tests a trie that stores sets of positions under ids and reports the ids of the stored sets
 * contained in a query set. One test uses a small hand-made family, the other runs a random mix of
 * inserts, erases and queries against a plain map of bit masks. Both query through subsetsOf,
 * which sorts the ids so that only their content matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "sat/SetTrie.h"

namespace {

GrowableArray<uint32_t> positions(const std::vector<uint32_t>& members) {
    GrowableArray<uint32_t> list;
    for (uint32_t p : members) list.append(p);
    return list;
}

std::vector<uint32_t> subsetsOf(SetTrie& trie, const std::vector<uint32_t>& members, uint32_t width) {
    GrowableArray<uint8_t> inSet;
    // The query is passed as one flag per position, so width has to be greater than every member;
    // otherwise the next loop would write past the array.
    for (uint32_t p = 0; p < width; p++) inSet.append(0);
    for (uint32_t p : members) inSet[p] = 1;
    GrowableArray<uint32_t> ids;
    trie.collectSubsets(inSet, ids);
    std::vector<uint32_t> found(ids.begin(), ids.end());
    // Sorting hides the visiting order but keeps repeats, so an id reported twice still fails the
    // comparison.
    std::sort(found.begin(), found.end());
    return found;
}

TEST(SetTrie, FindsExactlyTheStoredSubsets) {
    SetTrie trie;
    trie.insert(positions({1, 3}), 0);
    trie.insert(positions({}), 1);
    trie.insert(positions({1, 3, 4}), 2);
    trie.insert(positions({3}), 3);
    trie.insert(positions({0, 4}), 4);
    EXPECT_EQ(subsetsOf(trie, {1, 3, 4}, 5), (std::vector<uint32_t>{0, 1, 2, 3}));
    // Only the empty set fits into {1, 4}: the sets {1, 3}, {1, 3, 4} and {3} need 3, and {0, 4}
    // needs 0.
    EXPECT_EQ(subsetsOf(trie, {1, 4}, 5), (std::vector<uint32_t>{1}));
    EXPECT_EQ(subsetsOf(trie, {0, 1, 2, 3, 4}, 5), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    // Erasing a prefix of another set keeps the longer one, and back.
    trie.erase(0);
    EXPECT_EQ(subsetsOf(trie, {1, 3, 4}, 5), (std::vector<uint32_t>{1, 2, 3}));
    trie.erase(2);
    trie.erase(1);
    EXPECT_EQ(subsetsOf(trie, {0, 1, 3, 4}, 5), (std::vector<uint32_t>{3, 4}));
    // The set erased as id 0 can be stored again under a new id.
    trie.insert(positions({1, 3}), 5);
    EXPECT_EQ(subsetsOf(trie, {1, 3}, 5), (std::vector<uint32_t>{3, 5}));
}

TEST(SetTrie, MatchesBruteForceUnderInsertsAndErases) {
    std::mt19937 random(7);
    const uint32_t width = 10;
    SetTrie trie;
    // The map is ordered by id, so the expected ids below come out ascending without a sort of
    // their own.
    std::map<uint32_t, uint32_t> stored;  // id -> member mask
    for (uint32_t id = 0; id < 3000; id++) {
        uint32_t mask = random() % (1u << width);
        // Distinct sets only, as the trie's callers keep them.
        bool present = false;
        for (const auto& s : stored) present |= s.second == mask;
        if (!present) {
            std::vector<uint32_t> members;
            for (uint32_t p = 0; p < width; p++)
                if (mask >> p & 1) members.push_back(p);
            trie.insert(positions(members), id);
            stored[id] = mask;
        }
        if (random() % 3 == 0 && !stored.empty()) {
            auto victim = stored.begin();
            std::advance(victim, random() % stored.size());
            trie.erase(victim->first);
            stored.erase(victim);
        }
        uint32_t query = random() % (1u << width);
        std::vector<uint32_t> members, expected;
        for (uint32_t p = 0; p < width; p++)
            if (query >> p & 1) members.push_back(p);
        // A stored set is a subset when it has no bit outside the query: for query 0111, mask 0101
        // leaves 0000 and matches, while 1001 leaves 1000 and does not.
        for (const auto& s : stored)
            if ((s.second & ~query) == 0) expected.push_back(s.first);
        ASSERT_EQ(subsetsOf(trie, members, width), expected) << "step " << id;
    }
}

}  // namespace
