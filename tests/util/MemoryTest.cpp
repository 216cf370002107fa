#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "util/Memory.h"
#include "util/ThreadPool.h"

namespace {

TEST(Memory, AvailableMemoryPrefersMemAvailableOverMemTotal) {
    struct Case {
        const char* meminfo;
        uint64_t bytes;
    };
    const Case cases[] = {
        {"MemTotal:       24576000 kB\nMemFree:        20000000 kB\nMemAvailable:   22000000 kB\n", 22000000ull << 10},
        {"MemTotal:        1024 kB\nMemFree:          512 kB\n", 1024ull << 10},  // an old kernel without MemAvailable
        {"MemFree: 512 kB\nMemAvailable: 2048 kB", 2048ull << 10},              // no line feed at the end
        {"", 0},
        {"Buffers: 10 kB\n", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(availableMemory(c.meminfo), c.bytes) << c.meminfo;
}

// A budget the run has already passed: the watcher ends it through the
// memory-exhaustion path, one message and status 2.
TEST(MemoryDeathTest, TheWatcherEndsARunPastItsBudget) {
    EXPECT_EXIT(
        {
            watchResidentMemory(1);
            for (int i = 0; i < 1000; i++) usleep(10000);  // bounded: a watcher that never fires fails
            std::exit(9);
        },
        testing::ExitedWithCode(2), "^\nError: memory overflow\n$");
}

// Under an address-space limit the budget, the stacks and the default thread
// count follow the limit (run in a child, which keeps the limit to itself).
void checkUnderLimit(uint64_t limit) {
    struct rlimit r = {limit, limit};
    if (setrlimit(RLIMIT_AS, &r) != 0) std::exit(3);
    if (addressSpaceLimit() != limit || memoryBudget() > limit) std::exit(4);
    if (workerStackBytes() != limit / 64) std::exit(5);
    if (threadsForJobs(0) > 1 + limit / AddressSpacePerThread) std::exit(6);
    if (threadsForJobs(8) != 8) std::exit(7);  // asked for, not bounded
    std::exit(0);
}

TEST(MemoryDeathTest, AnAddressSpaceLimitBoundsWhatThreadsReserve) {
#ifdef VEXIL_SANITIZED
    GTEST_SKIP() << "address-space limits do not work under the sanitizers";
#endif
    EXPECT_EXIT(checkUnderLimit(256ull << 20), testing::ExitedWithCode(0), "");
}

}  // namespace
