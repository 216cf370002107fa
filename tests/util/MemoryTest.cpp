#include <gtest/gtest.h>

#include <cstdint>

#include "util/Memory.h"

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

}  // namespace
