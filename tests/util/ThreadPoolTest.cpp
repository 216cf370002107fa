#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "util/ThreadPool.h"

namespace {

TEST(ThreadPool, EveryItemOnceInIncreasingOrderPerThread) {
    for (unsigned threads : {1u, 2u, 4u, 16u}) {
        const uint32_t count = 200;
        std::vector<std::atomic<int>> calls(count);
        std::mutex lock;
        std::vector<std::vector<uint32_t>> seen(threads);
        std::set<std::thread::id> ids;
        runParallel(count, threads, [&](uint32_t item, unsigned worker) {
            calls[item]++;
            std::lock_guard<std::mutex> guard(lock);
            ASSERT_LT(worker, threads);
            seen[worker].push_back(item);
            ids.insert(std::this_thread::get_id());
        });
        for (uint32_t i = 0; i < count; i++) EXPECT_EQ(calls[i].load(), 1) << threads << " threads, item " << i;
        for (const std::vector<uint32_t>& items : seen)
            for (size_t i = 1; i < items.size(); i++) EXPECT_LT(items[i - 1], items[i]) << threads << " threads";
        EXPECT_LE(ids.size(), threads);
        if (threads == 1) {
            EXPECT_EQ(*ids.begin(), std::this_thread::get_id());
        }
    }
}

TEST(ThreadPool, AThrowingItemStopsTheHandingOutAndIsRethrown) {
    // One thread: items run in order, so exactly the items up to the throw.
    uint32_t started = 0;
    EXPECT_THROW(runParallel(1000, 1,
                             [&](uint32_t item, unsigned) {
                                 started++;
                                 if (item == 10) throw std::runtime_error("item 10");
                             }),
                 std::runtime_error);
    EXPECT_EQ(started, 11u);

    // Four threads: the others wait for the throw and finish their item after
    // it; none takes another.
    std::atomic<bool> thrown(false);
    std::atomic<uint32_t> begun(0);
    EXPECT_THROW(runParallel(1000, 4,
                             [&](uint32_t item, unsigned) {
                                 begun++;
                                 if (item == 0) {
                                     thrown = true;
                                     throw std::runtime_error("item 0");
                                 }
                                 while (!thrown) std::this_thread::yield();
                                 std::this_thread::sleep_for(std::chrono::milliseconds(5));
                             }),
                 std::runtime_error);
    EXPECT_LE(begun.load(), 4u);
}

TEST(ThreadPool, ZeroJobsMeansOneThreadPerAvailableCpu) {
    cpu_set_t set;
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    unsigned hardware = static_cast<unsigned>(CPU_COUNT(&set));
    EXPECT_EQ(threadsForJobs(0), hardware);
    EXPECT_EQ(threadsForJobs(3), 3u);
    // Small work runs on the caller alone unless threads are asked for.
    EXPECT_EQ(threadsForJobs(0, WorkPerThread - 1), 1u);
    EXPECT_EQ(threadsForJobs(0, 2 * WorkPerThread), hardware >= 3 ? 3u : std::max(hardware, 1u));
    EXPECT_EQ(threadsForJobs(4, 0), 4u);
    runParallel(0, 4, [](uint32_t, unsigned) { FAIL() << "no item"; });
}

// Once the process holds more than half its budget (here an address-space
// limit, with a block touched past its half), items run together only while
// their weights fit the budget. Run in a child, which keeps the limit to itself.
void checkAdmissionUnderPressure() {
    uint64_t vsz = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        unsigned long long pages = 0;
        if (std::fscanf(f, "%llu", &pages) == 1) vsz = pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
        std::fclose(f);
    }
    const uint64_t block = 192ull << 20;
    struct rlimit r = {vsz + block + (64ull << 20), vsz + block + (64ull << 20)};
    if (vsz == 0 || setrlimit(RLIMIT_AS, &r) != 0) std::exit(3);
    std::vector<char> held(block, 1);  // resident now: more than half the limit
    std::vector<uint64_t> weight = {5, 10, 10, 10, 10, 10, 10, 1, 1};
    std::atomic<uint64_t> running(0), most(0);
    runParallel(static_cast<uint32_t>(weight.size()), 4, [&](uint32_t item, unsigned) {
        uint64_t now = running += weight[item];
        for (uint64_t seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        running -= weight[item];
    }, weight.data(), 20);
    std::exit(most.load() <= 20 && held[block - 1] == 1 ? 0 : 4);
}

TEST(ThreadPoolDeathTest, UnderMemoryPressureItemsRunTogetherOnlyWithinTheBudget) {
#ifdef VEXIL_SANITIZED
    GTEST_SKIP() << "address-space limits do not work under the sanitizers";
#endif
    EXPECT_EXIT(checkAdmissionUnderPressure(), testing::ExitedWithCode(0), "");
}

// taskset -c 0 runs the default on one thread, not one per core of the machine.
TEST(ThreadPool, TheDefaultFollowsTheAffinityMask) {
    cpu_set_t all, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; cpu++)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    unsigned alone = threadsForJobs(0);
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(alone, 1u);
    EXPECT_EQ(availableCpus(), static_cast<unsigned>(CPU_COUNT(&all)));
}

}  // namespace
