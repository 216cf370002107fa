#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "PrefixFixture.h"

// vexil-unfold under an address-space limit: wherever memory runs out, in the
// reader, the unfolder or the writer, the run ends with "memory overflow",
// status 2 and no prefix file. Sanitizer builds reserve far more address
// space than such a limit allows, so there the test is skipped.

namespace {

RunResult runLimited(unsigned limitKiB, const std::vector<std::string>& arguments) {
    return runUnderMemoryLimit(VEXIL_UNFOLD_BINARY, limitKiB, arguments);
}

// A Muller pipeline of n stages: about n * n / 2 events with long local configurations.
std::string pipeline(unsigned n) {
    std::string text = ".inputs c0 c" + std::to_string(n + 1) + "\n.outputs";
    for (unsigned i = 1; i <= n; i++) text += " c" + std::to_string(i);
    text += "\n.graph\n";
    std::string marking;
    for (unsigned i = 0; i <= n; i++) {
        std::string a = "c" + std::to_string(i), b = "c" + std::to_string(i + 1);
        text += a + "+ " + b + "+\n" + b + "+ " + a + "-\n" + a + "- " + b + "-\n" + b + "- " + a + "+\n";
        marking += " <" + b + "-," + a + "+>";
    }
    return text + ".marking {" + marking + " }\n.end\n";
}

TEST(UnfoldMemory, ExhaustionEndsWithMemoryOverflowAndNoFile) {
#ifdef VEXIL_SANITIZED
    GTEST_SKIP() << "address-space limits do not work under the sanitizers";
#endif
    TempFile net(pipeline(40));
    TempFile out{std::string()};
    std::string path = out.path();
    RunResult full = runProgram(VEXIL_UNFOLD_BINARY, {net.path(), path});
    ASSERT_EQ(full.status, 0) << full.err;
    std::string expected = readFile(path);
    // From the least that starts the program at all up to what completes.
    unsigned low = 1024, high = 1u << 20;
    while (low + 64 < high) {
        unsigned mid = (low + high) / 2;
        if (runLimited(mid, {}).status == 2) high = mid;
        else low = mid;
    }
    unsigned start = high;
    high = start + 256 * 1024;
    ASSERT_EQ(runLimited(high, {net.path(), path}).status, 0);
    while (low + 16 < high) {
        unsigned mid = (low + high) / 2;
        if (runLimited(mid, {net.path(), path}).status == 0) high = mid;
        else low = mid;
    }
    unsigned step = (high - start) / 30 + 1;
    for (unsigned limit = start; limit < high; limit += step) {
        std::remove(path.c_str());
        RunResult r = runLimited(limit, {net.path(), path});
        if (r.status == 0) {
            EXPECT_EQ(readFile(path), expected) << limit << " KiB";
            continue;
        }
        EXPECT_EQ(r.status, 2) << limit << " KiB: " << r.err;
        EXPECT_TRUE(endsWith(r.err, "\nError: memory overflow\n")) << limit << " KiB: " << r.err;
        EXPECT_FALSE(std::ifstream(path).good()) << limit << " KiB";
    }
}

}  // namespace
