#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>
#include <vector>

#include "util/InOrder.h"

namespace {

// An item goes out once it and every item before it are done, not before and
// not later: the tail of a run waits for its head.
TEST(InOrder, DeliversEachItemOnceEveryEarlierItemIsDone) {
    const struct {
        std::vector<uint32_t> done;
        std::vector<uint32_t> deliveredAfter;  // per step: items delivered so far
    } cases[] = {
        {{0, 1, 2}, {1, 2, 3}},
        {{2, 1, 0}, {0, 0, 3}},
        {{1, 0, 3, 4, 2}, {0, 2, 2, 2, 5}},
        {{0, 4, 3, 1, 2}, {1, 1, 1, 2, 5}},
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> delivered;
        InOrder order(static_cast<uint32_t>(c.done.size()), [&](uint32_t i) { delivered.push_back(i); });
        for (size_t k = 0; k < c.done.size(); k++) {
            order.done(c.done[k]);
            EXPECT_EQ(order.delivered(), c.deliveredAfter[k]) << "step " << k;
            EXPECT_EQ(delivered.size(), c.deliveredAfter[k]);
        }
        for (uint32_t i = 0; i < delivered.size(); i++) EXPECT_EQ(delivered[i], i);
    }
}

// Done on several threads in a shuffled order: every item once, in order, one delivery at a time.
TEST(InOrder, ThreadsFinishingInAnyOrder) {
    const uint32_t count = 4000;
    std::vector<uint32_t> items(count);
    for (uint32_t i = 0; i < count; i++) items[i] = i;
    std::shuffle(items.begin(), items.end(), std::mt19937(5));
    std::vector<uint32_t> delivered;
    int inside = 0, most = 0;
    InOrder order(count, [&](uint32_t i) {
        most = std::max(most, ++inside);
        delivered.push_back(i);
        inside--;
    });
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 4; t++)
        threads.emplace_back([&, t] {
            for (uint32_t k = t; k < count; k += 4) order.done(items[k]);
        });
    for (std::thread& t : threads) t.join();
    ASSERT_EQ(delivered.size(), count);
    for (uint32_t i = 0; i < count; i++) ASSERT_EQ(delivered[i], i);
    EXPECT_EQ(most, 1);
}

}  // namespace
