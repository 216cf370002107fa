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

// The standard input as "-": a directory and a closed descriptor are named as
// such by all three programs, before anything is read.
TEST(RobustnessInput, StandardInputThatIsADirectoryOrClosed) {
    const std::string Pipeline = std::string(VEXIL_SOURCE_DIR) + "/examples/pipeline.g";
    OutputPath out;
    const std::vector<std::string> commands[] = {
        {VEXIL_BINARY, "-"},
        {VEXIL_BINARY, "--stg", "-"},
        {VEXIL_UNFOLD_BINARY, "-", out.path()},
        {VEXIL_APPLY_BINARY, "-", "i.ra+ --> O.la+"},
        {VEXIL_APPLY_BINARY, Pipeline, "--from", "-"},
        {VEXIL_APPLY_BINARY, Pipeline, "--effects", "--from", "-"},
    };
    const std::pair<const char*, const char*> inputs[] = {
        {"< /", "\nError: cannot read -: it is a directory\n"},
        {"<&-", "\nError: cannot read -: the standard input is closed\n"},
    };
    for (const auto& input : inputs)
        for (const std::vector<std::string>& command : commands) {
            std::vector<std::string> args = {"-c", std::string("exec \"$@\" ") + input.first, "sh"};
            args.insert(args.end(), command.begin(), command.end());
            RunResult r = runProgram("/bin/sh", args);
            SCOPED_TRACE(command[0] + " " + command[1] + " " + input.first);
            EXPECT_EQ(r.err, input.second);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.status, 2);
            EXPECT_FALSE(out.exists());
        }
}

// A prefix file's names reach vexil's messages and, through the labels, its
// list: a control character is an error that names the transition by number
// and never shows the byte itself.
TEST(RobustnessInput, ControlCharactersInLabelsNeverReachTheStreams) {
    PrefixBuilder b;
    b.places({"p"}).transitions({"O.a+", "O.\x1b]0;pwned\x07-"});
    b.initial("p", {b.event("O.a+"), b.event("O.\x1b]0;pwned\x07-")});
    TempFile file = b.write();
    RunResult r = runProgram(VEXIL_BINARY, {file.path()});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "\nError: transition 2 has control character 0x1b in its name: names are printable text\n");
    EXPECT_EQ(r.status, 2);
    // Nor does a --delay name, which no transition can have.
    const std::string Pipeline = std::string(VEXIL_SOURCE_DIR) + "/examples/pipeline.mci";
    RunResult delay = runProgram(VEXIL_BINARY, {"--delay", "O.\x1b[2J", Pipeline});
    EXPECT_EQ(delay.out, "");
    EXPECT_NE(delay.err.find("\nError: --delay: control character 0x1b in a name: names are printable text\n"),
              std::string::npos) << delay.err;
    EXPECT_EQ(delay.err.find('\x1b'), std::string::npos);
    EXPECT_EQ(delay.status, 2);
    RunResult longName = runProgram(VEXIL_BINARY, {"-q", "--delay", std::string(5000, 'x'), Pipeline});
    EXPECT_EQ(longName.status, 2);
    EXPECT_LT(longName.err.size(), 300u) << "the name is cut";
}

}  // namespace
