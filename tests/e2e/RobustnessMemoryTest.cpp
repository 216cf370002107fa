#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "PrefixFixture.h"

// Runs vexil under a small address-space limit: whatever the stage at which
// memory runs out, the run must end with "memory overflow" and status 2, not
// with an abort or a signal. Sanitizer builds reserve far more address space
// than any such limit allows, so there the tests are skipped.

namespace {

const char* const MemoryOverflow = "\nError: memory overflow\n";

RunResult runLimited(unsigned limitKiB, const std::vector<std::string>& arguments) {
    return runUnderMemoryLimit(VEXIL_BINARY, limitKiB, arguments);
}

// The smallest limit, in KiB, under which vexil starts at all (prints its usage):
// below it the loader or a library's static set-up fails before vexil runs.
unsigned startupLimit() {
    unsigned low = 1024, high = 1u << 20;
    while (low + 64 < high) {
        unsigned mid = (low + high) / 2;
        if (runLimited(mid, {}).status == 2) high = mid;
        else low = mid;
    }
    return high;
}

// i.a+ and O.b+ concurrent, each toggling back; enough to run every stage.
PrefixBuilder twoToggles() {
    PrefixBuilder b;
    b.places({"a0", "a1", "b0", "b1"}).transitions({"i.a+", "i.a-", "O.b+", "O.b-"});
    uint32_t a1 = b.event("i.a+"), a2 = b.event("i.a-"), b1 = b.event("O.b+"), b2 = b.event("O.b-");
    b.initial("a0", {a1});
    b.condition("a1", a1, {a2});
    b.condition("a0", a2, {});
    b.initial("b0", {b1});
    b.condition("b1", b1, {b2});
    b.condition("b0", b2, {});
    b.cutOff(a2, 0);
    b.cutOff(b2, 0);
    return b;
}

// n events and no condition: the events themselves, made with 'new', need
// about thirty times the file's size.
TempFile manyEvents(uint32_t n) {
    RawFile f;
    f.words({0, n});
    for (uint32_t i = 0; i < n; i++) f.words({1});
    f.words({0, 0, 1, 1, 1}).text("p").byte(0).text("O.a+");
    return TempFile(f.bytes);
}

// One condition consumed n times by one event: the consumer list and the
// event's preset grow by reallocation to twice the file's size each.
TempFile longAdjacency(uint32_t n) {
    RawFile f;
    f.words({1, 1, 1, 1, 0});
    for (uint32_t i = 0; i < n; i++) f.words({1});
    f.words({0, 0, 0, 1, 1, 1}).text("p").byte(0).text("O.a+");
    return TempFile(f.bytes);
}

class RobustnessMemory : public testing::Test {
protected:
    void SetUp() override {
#ifdef VEXIL_SANITIZED
        GTEST_SKIP() << "address-space limits do not work under the sanitizers";
#endif
    }
};

TEST_F(RobustnessMemory, LargeInputsEndWithMemoryOverflow) {
    // 48 MiB above the start-up need: the small prefix completes, the large ones
    // need several times that, one through 'new', one through array growth.
    unsigned limit = startupLimit() + 48 * 1024;
    TempFile small = twoToggles().write();
    TempFile events = manyEvents(1000000);
    TempFile adjacency = longAdjacency(4000000);

    RunResult control = runLimited(limit, {small.path()});
    EXPECT_EQ(control.status, 0) << control.err;

    for (const TempFile* file : {&events, &adjacency}) {
        RunResult r = runLimited(limit, {file->path()});
        EXPECT_EQ(r.err, MemoryOverflow) << file->path();
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.status, 2);
    }
}

TEST_F(RobustnessMemory, EveryStageEndsWithMemoryOverflow) {
    // Limits from start-up to completion in small steps, so that memory runs out
    // in the reader, the search, the solver and the printing in turn.
    TempFile file = twoToggles().write();
    RunResult full = runProgram(VEXIL_BINARY, {file.path()});
    ASSERT_EQ(full.status, 0) << full.err;
    unsigned low = startupLimit(), high = low + 256 * 1024;
    ASSERT_EQ(runLimited(high, {file.path()}).status, 0);
    while (low + 16 < high) {
        unsigned mid = (low + high) / 2;
        if (runLimited(mid, {file.path()}).status == 0) high = mid;
        else low = mid;
    }
    unsigned start = startupLimit();
    unsigned step = (high - start) / 40 + 1;
    for (unsigned limit = start; limit < high; limit += step) {
        RunResult r = runLimited(limit, {file.path()});
        if (r.status == 0) {
            EXPECT_EQ(r.out, full.out) << limit << " KiB";
            continue;
        }
        EXPECT_EQ(r.status, 2) << limit << " KiB: " << r.err;
        EXPECT_TRUE(endsWith(r.err, MemoryOverflow)) << limit << " KiB: " << r.err;
    }
}

// Inputs without a size under the same limit as above: memory follows what has
// been read, not what the counts claim, and the reader stops at the last name.
TEST_F(RobustnessMemory, InputsWithoutSizeStayWithinWhatWasRead) {
    struct Case {
        const char* what;
        const char* command;  // run by sh with $0 the vexil binary, under the limit
        int status;
        const char* err;
    };
    const Case cases[] = {
        {"endless zeros, an empty prefix", "exec \"$0\" /dev/zero", 0,
         "\nConcurrency relation: |V|=0 |E|=0\nNumber of valid concurrency reductions: 0"},
        {"a pipe claiming 2^30 events and holding none", "printf '\\0\\0\\0\\0\\0\\0\\0\\100' | exec \"$0\" /dev/stdin",
         2, "\nError: incorrect syntax of /dev/stdin\n"},
    };
    unsigned limit = startupLimit() + 48 * 1024;
    for (const Case& c : cases) {
        RunResult r = runProgram("/bin/sh", {"-c", "ulimit -v " + std::to_string(limit) + " && " + c.command, VEXIL_BINARY});
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
    }
}

// What a thread reserves (its stack, an allocator arena, a solver engine's
// first clause arena) must not make a limit that one thread fits in fail with
// more threads: the searches of this pipeline run on every thread asked for.
TEST_F(RobustnessMemory, ALimitOneThreadFitsInFitsEveryThreadCount) {
    TempFile scratch("");
    const std::string stg = std::string(scratch.path()) + ".g";
    runProgram("/bin/sh", {"-c", "bash \"$0\" pipeline 16 > \"$1\"", VEXIL_SOURCE_DIR "/tools/unfold/bench/family.sh", stg});
    RunResult full = runProgram(VEXIL_BINARY, {"-j", "1", stg});
    ASSERT_EQ(full.status, 0) << full.err;
    unsigned limit = startupLimit() + 36 * 1024;
    for (const char* jobs : {"1", "2", "8", "0"}) {
        RunResult r = runLimited(limit, {"-j", jobs, stg});
        EXPECT_EQ(r.status, 0) << "-j " << jobs << ": " << r.err;
        EXPECT_EQ(r.out, full.out) << "-j " << jobs;
        EXPECT_EQ(r.err, full.err) << "-j " << jobs;
    }
    std::remove(stg.c_str());
}

}  // namespace

// vexil-apply on BDDs (--max-states 1) under limits from start-up to completion:
// the engine's own tables failing to fit is memory overflow too, never a signal.
TEST_F(RobustnessMemory, TheBddEngineEndsWithMemoryOverflow) {
    const std::string net = std::string(VEXIL_SOURCE_DIR) + "/examples/pipeline.g";
    const std::vector<std::string> effects = {net, "--effects", "--max-states", "1", "-j", "1", "i.ra+ --> O.la+"};
    const std::vector<std::string> check = {net, "--check", "--max-states", "1", "i.ra+ --> O.la+"};
    unsigned low = 1024, start = 1u << 20;  // the smallest limit under which --version runs
    while (low + 64 < start) {
        unsigned mid = (low + start) / 2;
        if (runUnderMemoryLimit(VEXIL_APPLY_BINARY, mid, {"--version"}).status == 0) start = mid;
        else low = mid;
    }
    for (const auto* arguments : {&effects, &check}) {
        RunResult full = runProgram(VEXIL_APPLY_BINARY, *arguments);
        ASSERT_LE(full.status, 1) << full.err;
        for (unsigned limit = start; limit <= start + 48 * 1024; limit += 2 * 1024) {
            RunResult r = runUnderMemoryLimit(VEXIL_APPLY_BINARY, limit, *arguments);
            if (r.status == full.status && r.out == full.out) continue;
            EXPECT_EQ(r.status, 2) << limit << " KiB: " << r.err;
            EXPECT_TRUE(endsWith(r.err, MemoryOverflow)) << limit << " KiB: " << r.err;
        }
    }
}

namespace {

// The smallest limit, in KiB, under which the program prints its version.
unsigned versionLimit(const char* program) {
    unsigned low = 1024, high = 1u << 20;
    while (low + 64 < high) {
        unsigned mid = (low + high) / 2;
        if (runUnderMemoryLimit(program, mid, {"--version"}).status == 0) high = mid;
        else low = mid;
    }
    return high;
}

}  // namespace

// Threads asked for with -j that the limit cannot hold are not started: the rows of vexil-apply fit in a limit
// under which 64 threads' stacks alone would not, on the state graphs and on BDDs, and give the same table.
TEST_F(RobustnessMemory, AHighJobCountFitsTheLimitOneThreadFitsIn) {
    const std::string net = std::string(VEXIL_SOURCE_DIR) + "/examples/pipeline.g";
    std::string rows;
    for (int i = 0; i < 64; i++) rows += "i.ra+ --> O.la+\n";
    TempFile from(rows);
    const unsigned limit = versionLimit(VEXIL_APPLY_BINARY) + 24 * 1024;
    for (const char* states : {"1000000", "1"}) {
        const std::vector<std::string> common = {net, "--effects", "--from", from.path(), "--max-states", states};
        std::vector<std::string> one = common, many = common;
        one.insert(one.end(), {"-j", "1"});
        many.insert(many.end(), {"-j", "64"});
        RunResult alone = runUnderMemoryLimit(VEXIL_APPLY_BINARY, limit, one);
        ASSERT_EQ(alone.status, 0) << states << ": " << alone.err;
        RunResult r = runUnderMemoryLimit(VEXIL_APPLY_BINARY, limit, many);
        EXPECT_EQ(r.status, 0) << states << ": " << r.err;
        EXPECT_EQ(r.out, alone.out) << states;
    }
}

// Every program watches its memory on a thread of its own from the start (so that a control group's limit or a
// machine running short ends it with "memory overflow"): seen here while each waits for its input.
TEST(MemoryWatcher, EveryProgramRunsTheWatcher) {
    TempFile scratch("");
    const std::string out = std::string(scratch.path()) + ".out", fifo = std::string(scratch.path()) + ".fifo";
    struct Case {
        const char* program;
        std::string arguments;  // read from the standard input, a FIFO held open
    };
    const Case cases[] = {
        {VEXIL_BINARY, "/dev/stdin"},
        {VEXIL_UNFOLD_BINARY, "- '" + out + "'"},
        {VEXIL_APPLY_BINARY, "- --effects 'i.a+ --> O.b+'"},
    };
    for (const Case& c : cases) {
        // The threads of the program once it has started (two, or after 5 s what there are), then its input closed.
        const std::string script = "mkfifo \"$1\" && { \"$0\" " + c.arguments +
                                   " < \"$1\" 2>/dev/null & pid=$!; exec 5> \"$1\"; "
                                   "for i in $(seq 50); do n=$(ls /proc/$pid/task | wc -l); "
                                   "[ $n -ge 2 ] && break; sleep 0.1; done; echo $n; exec 5>&-; wait; }";
        RunResult r = runProgram("/bin/sh", {"-c", script, c.program, fifo});
        EXPECT_EQ(r.out, "2\n") << c.program;
        std::remove(fifo.c_str());
    }
    std::remove(out.c_str());
}

// A state graph within --max-states that the memory cannot hold is above the limit as a larger one is: the run
// goes on with BDDs, which need little for independent toggles, and gives what it gives above --max-states.
TEST_F(RobustnessMemory, AStateGraphTheMemoryCannotHoldGoesOnWithBdds) {
    std::string net = ".outputs";  // 19 toggles: 2^19 states, some 90 MB as an explicit graph
    for (int i = 0; i < 19; i++) net += " a" + std::to_string(i);
    net += "\n.graph\n";
    std::string marking;
    for (int i = 0; i < 19; i++) {
        const std::string a = "a" + std::to_string(i);
        net += a + "+ " + a + "-\n" + a + "- " + a + "+\n";
        marking += " <" + a + "-," + a + "+>";
    }
    TempFile g(net + ".marking {" + marking + " }\n.end\n");
    const unsigned limit = versionLimit(VEXIL_APPLY_BINARY) + 64 * 1024;
    for (const char* mode : {"--effects", "--check"}) {
        const std::vector<std::string> arguments = {g.path(), mode, "O.a0+ --> O.a1+", "-j", "1"};
        std::vector<std::string> above = arguments;
        above.insert(above.end(), {"--max-states", "1"});
        RunResult expected = runProgram(VEXIL_APPLY_BINARY, above);
        ASSERT_LE(expected.status, 1) << expected.err;
        RunResult r = runUnderMemoryLimit(VEXIL_APPLY_BINARY, limit, arguments);
        EXPECT_EQ(r.status, expected.status) << mode << ": " << r.err;
        EXPECT_EQ(r.out, expected.out) << mode;
        if (std::string(mode) == "--effects") {
            EXPECT_NE(r.err.find(": the state graph does not fit in memory (more than "), std::string::npos) << r.err;
        }
    }
}
