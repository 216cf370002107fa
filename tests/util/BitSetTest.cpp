/*
 * Checks a resizable bit set and the free functions that work on rows of 64-bit words held by the
 * caller. The BitSet tests fill and resize a set, then read its words directly, because a stray
 * bit past the size might not show through test(). The WordBits test runs one table of inclusive
 * ranges through setting, clearing and visiting.
 */
#include <gtest/gtest.h>

#include <vector>

#include "util/BitSet.h"

namespace {

TEST(BitSet, StorageAndSpareBits) {
    BitSet fresh;
    EXPECT_EQ(fresh.words, nullptr);
    fresh.resize(0);
    ASSERT_NE(fresh.words, nullptr);
    EXPECT_EQ(fresh.words[0], 0u);

    // Size 64 fills word 0 exactly, yet word 1 must still be readable and zero.
    BitSet word(64);
    word.setAll();
    EXPECT_EQ(word.words[0], ~0ull);
    EXPECT_EQ(word.words[1], 0u);

    BitSet thirteen(13);
    thirteen.setAll();
    EXPECT_EQ(thirteen.words[0], 0x1FFFull);

    // 70 is 64 + 6, so the second word holds six ones, 0x3F.
    BitSet wide(70);
    wide.setAll();
    for (uint32_t i = 0; i < 70; i++) EXPECT_TRUE(wide.test(i)) << i;
    EXPECT_EQ(wide.words[1], 0x3Full);
}

TEST(BitSet, ResizeKeepsLowBitsAndClearsTheRest) {
    BitSet s(80);
    s.setAll();
    // Shrinking to 68 leaves four bits in word 1, and growing back must not revive bits 68 to 79.
    s.resize(68);
    EXPECT_EQ(s.words[1], 0x0Full);
    s.resize(80);
    for (uint32_t i = 68; i < 80; i++) EXPECT_FALSE(s.test(i));

    BitSet g(5);
    g.setAll();
    g.resize(140);
    for (uint32_t i = 0; i < 140; i++) EXPECT_EQ(g.test(i), i < 5) << i;
    g.clear(3);
    g.set(139);
    EXPECT_FALSE(g.test(3));
    EXPECT_TRUE(g.test(139));
    g.clearAll();
    for (uint32_t i = 0; i < 140; i++) EXPECT_FALSE(g.test(i));
}

// Ranges within one word, ending on a word's edge and across several words,
// set into an empty row and cleared from a full one; the visits see exactly
// the numbers set, ascending.
TEST(WordBits, RangesAndVisits) {
    const struct {
        uint32_t first, last;
    } cases[] = {{0, 0}, {5, 9}, {0, 63}, {63, 64}, {60, 130}, {64, 191}, {1, 190}};
    const uint32_t width = 192;
    for (const auto& c : cases) {
        std::vector<uint64_t> row(wordsFor(width), 0), full(wordsFor(width), ~0ull);
        setRange(row.data(), c.first, c.last);
        clearRange(full.data(), c.first, c.last);
        std::vector<uint32_t> seen;
        for (uint32_t w = 0; w < row.size(); w++) forEachBit(row[w], w * 64, [&](uint32_t i) { seen.push_back(i); });
        std::vector<uint32_t> expected;
        for (uint32_t i = c.first; i <= c.last; i++) expected.push_back(i);
        EXPECT_EQ(seen, expected) << c.first << ".." << c.last;
        for (uint32_t i = 0; i < width; i++) EXPECT_EQ(testBit(full.data(), i), i < c.first || i > c.last) << i;
        // The predicate first holds at c.last, so words before it must report false: 60..130 is
        // found in the third word.
        uint32_t stoppedAt = 0;
        bool found = false;
        for (uint32_t w = 0; w < row.size() && !found; w++)
            found = anyBit(row[w], w * 64, [&](uint32_t i) { return (stoppedAt = i) >= c.last; });
        EXPECT_TRUE(found);
        EXPECT_EQ(stoppedAt, c.last);
    }
    EXPECT_EQ(bitCount(0xF0F0ull), 8u);
    EXPECT_EQ(bitsBelow(0), 0u);
    EXPECT_EQ(bitsBelow(5), 0x1Full);
}

}  // namespace
