#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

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

// A directory of fake system files, removed with its contents at the end.
class FakeFiles {
public:
    FakeFiles() {
        char pattern[] = "/tmp/vexil-memory-XXXXXX";
        root = mkdtemp(pattern);
    }
    ~FakeFiles() { std::system(("rm -rf '" + root + "'").c_str()); }
    // Writes text to path (below the root), making its directories.
    void write(const std::string& path, const std::string& text) {
        for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
            mkdir((root + path.substr(0, slash)).c_str(), 0755);
        std::ofstream(root + path) << text;
    }
    std::string root;
};

// The limit of the process's own group, nested or not, v1 or v2, and the lowest of its ancestors': not only the
// root's memory.max.
TEST(Memory, TheControlGroupLimitIsTheLowestOnThePathOfTheOwnGroup) {
    FakeFiles f;
    f.write("/a/memory.max", "max\n");
    f.write("/a/b/memory.max", "52428800\n");
    f.write("/a/b/c/memory.max", "max\n");
    f.write("/d/memory.max", "max\n");
    f.write("/memory/memory.limit_in_bytes", "9223372036854771712\n");  // v1's unlimited
    f.write("/memory/x/memory.limit_in_bytes", "209715200\n");
    f.write("/memory/x/y/memory.limit_in_bytes", "104857600\n");
    f.write("/memory/z/memory.limit_in_bytes", "9223372036854771712\n");
    struct Case {
        const char* cgroup;
        uint64_t limit;
    };
    const Case cases[] = {
        {"0::/a/b/c\n", 52428800},                     // an ancestor's limit
        {"0::/a/b\n", 52428800},
        {"0::/a\n", UINT64_MAX},                       // "max"
        {"0::/d\n", UINT64_MAX},
        {"0::/\n", UINT64_MAX},                        // the root group: no memory.max
        {"0::/gone/group\n", UINT64_MAX},              // no such directory
        {"4:memory:/x/y\n", 104857600},                // v1, nested
        {"7:cpu,memory,pids:/x\n", 209715200},         // v1 with several controllers
        {"4:memory:/z\n", 9223372036854771712ull},
        {"3:cpu:/x/y\n0::/d\n", UINT64_MAX},          // the memory controller is not in that v1 line
        {"9:name=systemd:/\n4:memory:/x/y\n0::/a/b/c", 52428800},  // hybrid: the lower of both
        {"", UINT64_MAX},
        {"no colons at all\n", UINT64_MAX},
        {"0::relative\n", UINT64_MAX},
    };
    for (const Case& c : cases) EXPECT_EQ(cgroupMemoryLimit(c.cgroup, f.root.c_str()), c.limit) << c.cgroup;
}

// The budget takes the group of /proc/self/cgroup and the memory available, from whichever files it is given.
TEST(Memory, TheBudgetReadsTheOwnGroupAndTheAvailableMemory) {
    FakeFiles f;
    f.write("/cgroup", "0::/run/job\n");
    f.write("/fs/run/job/memory.max", "52428800\n");
    f.write("/meminfo", "MemTotal: 16000000 kB\nMemAvailable: 8000000 kB\n");
    MemoryFiles files;
    const std::string meminfo = f.root + "/meminfo", cgroup = f.root + "/cgroup", fs = f.root + "/fs";
    files.meminfo = meminfo.c_str();
    files.selfCgroup = cgroup.c_str();
    files.cgroupRoot = fs.c_str();
    setMemoryFiles(files);
    EXPECT_EQ(physicalMemoryBudget(), 52428800u);
    f.write("/meminfo", "MemTotal: 16000 kB\nMemAvailable: 1024 kB\n");
    uint64_t budget = physicalMemoryBudget();
    EXPECT_GT(budget, 1024u << 10);  // what is available and what the process holds
    EXPECT_LT(budget, 52428800u);
    setMemoryFiles(MemoryFiles());
}

// The available memory is read while the run goes on: once it falls below the reserve while the process holds more,
// the watcher ends the run, though the budget of the start is far off.
TEST(MemoryDeathTest, TheWatcherEndsARunWhenTheMachineRunsShort) {
    FakeFiles f;
    const std::string meminfo = f.root + "/meminfo";
    auto run = [&](const char* later) {
        f.write("/meminfo", "MemTotal: 64000000 kB\nMemAvailable: 60000000 kB\n");
        MemoryFiles files;
        files.meminfo = meminfo.c_str();
        setMemoryFiles(files);
        std::vector<char> held(2 * MemoryReserve, 1);  // resident: more than the reserve
        watchResidentMemory(uint64_t(1) << 50);
        usleep(4 * WatchIntervalMs * 1000);
        f.write("/meminfo", later);
        for (int i = 0; i < 200; i++) usleep(10000);  // bounded: a watcher that never fires fails
        std::exit(held[held.size() / 2] == 1 ? 9 : 8);
    };
    EXPECT_EXIT(run("MemTotal: 64000000 kB\nMemAvailable: 1024 kB\n"), testing::ExitedWithCode(2),
                "^\nError: memory overflow\n$");
    EXPECT_EXIT(run("MemTotal: 64000000 kB\nMemAvailable: 30000000 kB\n"), testing::ExitedWithCode(9), "");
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
    // Asked for, bounded as well: 64 threads' stacks alone would take the limit.
    if (threadsForJobs(2) != 2 || threadsForJobs(64) != 1 + limit / AddressSpacePerThread) std::exit(7);
    std::exit(0);
}

TEST(MemoryDeathTest, AnAddressSpaceLimitBoundsWhatThreadsReserve) {
#ifdef VEXIL_SANITIZED
    GTEST_SKIP() << "address-space limits do not work under the sanitizers";
#endif
    EXPECT_EXIT(checkUnderLimit(256ull << 20), testing::ExitedWithCode(0), "");
}

}  // namespace
