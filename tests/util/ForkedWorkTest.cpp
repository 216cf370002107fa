#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "report/Messages.h"
#include "util/ForkedWork.h"
#include "util/Memory.h"

namespace {

// done hears of every item once, in this process, once its result is in place.
TEST(ForkedWork, EachResultIsAnnouncedAsItArrives) {
    for (unsigned processes : {1u, 3u}) {
        std::vector<std::string> results;
        std::vector<int> heard(40, 0);
        const pid_t parent = getpid();
        runForked(40, processes, [](uint32_t item) { return std::to_string(item); }, results, [&](uint32_t item) {
            EXPECT_EQ(getpid(), parent);
            EXPECT_EQ(results[item], std::to_string(item));
            heard[item]++;
        });
        EXPECT_EQ(heard, std::vector<int>(40, 1)) << processes << " processes";
    }
}

TEST(ForkedWork, EveryItemInItsPlaceWhateverTheProcesses) {
    const uint32_t before = 7;  // state built before the fork is seen by every child
    for (unsigned processes : {0u, 1u, 2u, 5u, 64u}) {
        for (uint32_t count : {0u, 1u, 3u, 500u}) {
            std::vector<std::string> results;
            runForked(count, processes,
                      [&](uint32_t item) {
                          std::string padding(item % 7 == 0 ? 70000 : 1, 'x');  // some beyond one pipe buffer
                          return std::to_string(item * before) + " " + std::to_string(getpid()) + " " + padding;
                      },
                      results);
            ASSERT_EQ(results.size(), count);
            std::set<long> pids;
            for (uint32_t i = 0; i < count; i++) {
                std::istringstream in(results[i]);
                uint32_t value;
                long pid;
                std::string padding;
                in >> value >> pid >> padding;
                EXPECT_EQ(value, i * before);
                EXPECT_EQ(padding.size(), i % 7 == 0 ? 70000u : 1u);
                pids.insert(pid);
            }
            if (processes >= 2 && count >= 2) {
                EXPECT_EQ(pids.count(getpid()), 0u) << "in the children";
            }
            if (processes < 2 && count > 0) {
                EXPECT_EQ(pids, std::set<long>{getpid()}) << "in the caller";
            }
        }
        int status;
        EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1) << "every child reaped";
    }
}

// A child's failure ends the whole process as a failure in one process would: its message, then an error naming
// the item it was on and how it ended, status 2.
TEST(ForkedWorkDeathTest, AFailingChildEndsTheRunWithItsMessageAndItsItem) {
    auto failingAt = [](uint32_t bad) {
        std::vector<std::string> results;
        runForked(100, 4,
                  [&](uint32_t item) {
                      if (item == bad) failFatal("item %u failed", item);
                      return std::string("ok");
                  },
                  results);
        std::exit(0);
    };
    EXPECT_EXIT(failingAt(57), testing::ExitedWithCode(2),
                "^\nError: item 57 failed\n\nError: item 57: the worker process ended with status 2\n$");  // once
    EXPECT_EXIT(failingAt(0), testing::ExitedWithCode(2), "\nError: item 0 failed\n");
}

// A child killed by a signal, from outside or by its own fault, is an error naming its item and the signal: the
// caller no longer dies of it with nothing said.
TEST(ForkedWorkDeathTest, AChildKilledByASignalIsAnErrorNamingItsItem) {
    auto killedAt = [](uint32_t bad, int signal) {
        std::vector<std::string> results;
        runForked(100, 4,
                  [&](uint32_t item) {
                      if (item == bad) std::raise(signal);
                      return std::string("ok");
                  },
                  results, nullptr, [](uint32_t item) { return "row " + std::to_string(item + 1); });
        std::exit(0);
    };
    struct Case {
        uint32_t item;
        int signal;
        const char* err;
    };
    const Case cases[] = {
        {99, SIGKILL, "^\nError: row 100: the worker process died of signal 9 \\(Killed\\)\n$"},
        {3, SIGTERM, "^\nError: row 4: the worker process died of signal 15 \\(Terminated\\)\n$"},
        // A sanitizer's handler reports the fault itself and exits with status 1.
        {50, SIGSEGV, "\nError: row 51: the worker process (died of signal 11 \\(Segmentation fault\\)|ended with status 1)\n$"},
    };
    for (const Case& c : cases) EXPECT_EXIT(killedAt(c.item, c.signal), testing::ExitedWithCode(2), c.err) << c.signal;
}

// The memory of the workers counts with the caller's: two workers that each stay below the budget but together
// pass it end the run, as one process holding all of it would be ended.
TEST(ForkedWorkDeathTest, TheWorkersMemoryCountsWithTheCallers) {
    auto run = [](size_t each) {
        watchResidentMemory(residentBytes() + (96ull << 20));
        std::vector<std::string> results;
        runForked(2, 2,
                  [&](uint32_t) {
                      std::vector<char> held(each);
                      std::memset(held.data(), 1, held.size());
                      for (int i = 0; i < 100; i++) usleep(10000);  // bounded: a watcher that never fires fails
                      return std::string(1, held[each / 2]);
                  },
                  results);
        std::exit(results[0] == "\1" && results[1] == "\1" ? 9 : 8);
    };
    EXPECT_EXIT(run(64ull << 20), testing::ExitedWithCode(2), "^\nError: memory overflow\n$");
    EXPECT_EXIT(run(16ull << 20), testing::ExitedWithCode(9), "");
}

}  // namespace
