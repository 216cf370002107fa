#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "report/Messages.h"
#include "util/ForkedWork.h"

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

// A child's failure ends the whole process as it would have ended one process: its message, its status.
TEST(ForkedWorkDeathTest, AFailingChildEndsTheRunWithItsMessageAndStatus) {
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
    EXPECT_EXIT(failingAt(57), testing::ExitedWithCode(2), "^\nError: item 57 failed\n$");  // once
    EXPECT_EXIT(failingAt(0), testing::ExitedWithCode(2), "\nError: item 0 failed\n");
    auto killedAt = [](uint32_t bad) {
        std::vector<std::string> results;
        runForked(100, 4,
                  [&](uint32_t item) {
                      if (item == bad) std::raise(SIGKILL);  // one no sanitizer handler intercepts
                      return std::string("ok");
                  },
                  results);
        std::exit(0);
    };
    EXPECT_EXIT(killedAt(99), testing::KilledBySignal(SIGKILL), "");
}

}  // namespace
