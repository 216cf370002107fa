#include <gtest/gtest.h>

#include "util/BitSet.h"

namespace {

TEST(BitSet, StorageAndSpareBits) {
    BitSet fresh;
    EXPECT_EQ(fresh.bytes, nullptr);
    fresh.resize(0);
    ASSERT_NE(fresh.bytes, nullptr);
    EXPECT_EQ(fresh.bytes[0], 0);

    BitSet eight(8);
    eight.setAll();
    EXPECT_EQ(eight.bytes[0], 0xFF);
    EXPECT_EQ(eight.bytes[1], 0);

    BitSet thirteen(13);
    thirteen.setAll();
    EXPECT_EQ(thirteen.bytes[0], 0xFF);
    EXPECT_EQ(thirteen.bytes[1], 0x1F);

    BitSet wide(70);
    wide.setAll();
    for (uint32_t i = 0; i < 70; i++) EXPECT_TRUE(wide.test(i)) << i;
    EXPECT_EQ(wide.bytes[8], 0x3F);
}

TEST(BitSet, ResizeKeepsLowBitsAndClearsTheRest) {
    BitSet s(16);
    s.setAll();
    s.resize(12);
    EXPECT_EQ(s.bytes[1], 0x0F);
    s.resize(16);
    for (uint32_t i = 12; i < 16; i++) EXPECT_FALSE(s.test(i));

    BitSet g(5);
    g.setAll();
    g.resize(40);
    for (uint32_t i = 0; i < 40; i++) EXPECT_EQ(g.test(i), i < 5) << i;
    g.clear(3);
    g.set(39);
    EXPECT_FALSE(g.test(3));
    EXPECT_TRUE(g.test(39));
    g.clearAll();
    for (uint32_t i = 0; i < 40; i++) EXPECT_FALSE(g.test(i));
}

}  // namespace
