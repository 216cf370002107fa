#include <gtest/gtest.h>

#include <string>

#include "PrefixFixture.h"

// Prefix files that the reader accepts although no unfolder would write them:
// cycles, conditions consumed by their own producer, repeated consumers, a
// cut-off that is its own correspondent. vexil makes nothing of such
// structure, but it must end normally: a status of 0, 1 or 2, the count line
// when it searched, and no signal (the sanitizer build checks memory as well).

namespace {

struct OddPrefix {
    const char* what;
    RawFile file;
};

RawFile words(std::initializer_list<uint32_t> ws) {
    RawFile f;
    f.words(ws);
    return f;
}

std::vector<OddPrefix> oddPrefixes() {
    std::vector<OddPrefix> cases;
    // C E | labels | conditions: place producer consumers... 0 | cut-offs 0 | skipped 0 | P T L
    cases.push_back({"condition consumed by its producer",
                     words({1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 4})});
    cases.back().file.text("p").byte(0).text("O.a+");
    cases.push_back({"two events in a cycle",
                     words({2, 2, 1, 2, 1, 2, 1, 0, 2, 1, 2, 0, 0, 0, 2, 2, 4})});
    cases.back().file.text("p").text("q").byte(0).text("O.a+").text("O.a-");
    cases.push_back({"one consumer listed twice",
                     words({2, 1, 1, 1, 0, 1, 1, 0, 2, 1, 0, 0, 0, 2, 1, 4})});
    cases.back().file.text("p").text("q").byte(0).text("O.a+");
    cases.push_back({"cut-off that is its own correspondent",
                     words({2, 1, 1, 1, 0, 1, 0, 2, 1, 0, 1, 1, 0, 0, 2, 1, 4})});
    cases.back().file.text("p").text("q").byte(0).text("O.a+");
    cases.push_back({"event without preset, concurrent with everything",
                     words({2, 2, 1, 2, 1, 0, 1, 0, 2, 2, 0, 0, 0, 2, 2, 4})});
    cases.back().file.text("p").text("q").byte(0).text("O.a+").text("i.b+");
    cases.push_back({"events of one transition with different places",
                     words({3, 2, 1, 1, 1, 0, 1, 0, 2, 0, 2, 0, 1, 1, 0, 1, 0xFFFFFFFFu, 0, 0, 2, 1, 4})});
    cases.back().file.text("p").text("q").byte(0).text("O.a+");
    cases.push_back({"correspondent later than its cut-off",
                     words({3, 2, 1, 2, 1, 0, 1, 0, 2, 1, 2, 0, 1, 2, 0, 1, 2, 0, 0, 2, 2, 4})});
    cases.back().file.text("p").text("q").byte(0).text("O.a+").text("O.a-");
    return cases;
}

TEST(RobustnessInput, OddStructureEndsNormally) {
    for (const OddPrefix& c : oddPrefixes()) {
        TempFile file(c.file.bytes);
        RunResult r = runProgram(VEXIL_BINARY, {file.path()});
        EXPECT_GE(r.status, 0) << c.what;
        EXPECT_LE(r.status, 2) << c.what << ": " << r.err;
        if (r.status < 2) {
            EXPECT_NE(r.err.find("\nNumber of valid concurrency reductions: "), std::string::npos) << c.what;
        }
    }
}

}  // namespace
