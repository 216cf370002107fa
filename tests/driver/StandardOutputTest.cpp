/*
 * Runs the built program with its standard output full, closed or without a reader, and checks the
 * exit status and the error stream. The first two tests demand status 2 with the write error as
 * the last message. The other two pin the cases that must not report it: a run ended by SIGPIPE,
 * and a run that had nothing to print.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "PrefixFixture.h"

// Results that cannot reach the standard output are an error, not a success.

namespace {

const std::string Pipeline = std::string(VEXIL_SOURCE_DIR) + "/examples/pipeline.mci";
const char* const WriteError = "\nError: cannot write the standard output\n";

RunResult runWithStdout(Stdout kind, const std::vector<std::string>& arguments) {
    return runWithStdout(VEXIL_BINARY, kind, arguments);
}

// Every form that writes on stdout: results, help, version and the usage text.
const std::vector<std::vector<std::string>> Writers = {{Pipeline}, {"-q", Pipeline}, {"--help"}, {"--version"}, {}};

TEST(StandardOutput, AFailedWriteIsAnErrorWithStatusTwo) {
    for (Stdout kind : {Stdout::Full, Stdout::Closed, Stdout::ReaderGoneSigpipeIgnored})
        for (const std::vector<std::string>& args : Writers) {
            RunResult r = runWithStdout(kind, args);
            std::string shown = std::to_string(static_cast<int>(kind)) + " " + (args.empty() ? "" : args[0]);
            EXPECT_EQ(r.status, 2) << shown;
            // The sizes are unsigned: with a shorter error stream the subtraction below would wrap
            // and substr would throw, so the test stops here first.
            ASSERT_GE(r.err.size(), std::string(WriteError).size()) << shown;
            EXPECT_EQ(r.err.substr(r.err.size() - std::string(WriteError).size()), WriteError) << shown;
            // find gives the first occurrence, so a match at the tail position proves there is no
            // earlier one.
            EXPECT_EQ(r.err.find(WriteError), r.err.size() - std::string(WriteError).size()) << shown << ": once";
        }
}

TEST(StandardOutput, TheQuietFullRunSaysOnlyThat) {
    RunResult r = runWithStdout(Stdout::Full, {"-q", Pipeline});
    EXPECT_EQ(r.err, WriteError);
    EXPECT_EQ(r.status, 2);
}

TEST(StandardOutput, AReaderThatGoesAwayStillEndsTheRunBySigpipe) {
    RunResult r = runWithStdout(Stdout::ReaderGone, {Pipeline});
    // Death by a signal is expected as 128 plus its number, 141 where SIGPIPE is 13.
    EXPECT_EQ(r.status, 128 + SIGPIPE);
    EXPECT_EQ(r.err.find(WriteError), std::string::npos);
}

TEST(StandardOutput, NothingToWriteOnAClosedStdoutIsNoError) {
    // No reduction: nothing is lost, so the run ends as it would on a terminal.
    PrefixBuilder b;
    b.places({"p1", "p2"}).transitions({"O.u+"});
    uint32_t u = b.event("O.u+");
    b.initial("p1", {u});
    b.condition("p2", u, {});
    TempFile file = b.write();
    RunResult open = runProgram(VEXIL_BINARY, {"-q", file.path()});
    // The comparison below means something only if this prefix prints nothing.
    ASSERT_EQ(open.out, "");
    RunResult closed = runWithStdout(Stdout::Closed, {"-q", file.path()});
    EXPECT_EQ(closed.err, open.err);
    EXPECT_EQ(closed.status, open.status);
}

}  // namespace
