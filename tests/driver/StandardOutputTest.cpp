#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "PrefixFixture.h"

// Results that cannot reach the standard output are an error, not a success.

namespace {

const std::string Pipeline = std::string(VEXIL_SOURCE_DIR) + "/examples/pipeline.mci";
const char* const WriteError = "\nError: cannot write the standard output\n";

enum class Stdout { Full, Closed, ReaderGone, ReaderGoneSigpipeIgnored };

// Runs vexil with stdout as given; stderr is captured, stdin is /dev/null.
RunResult runWithStdout(Stdout kind, const std::vector<std::string>& arguments) {
    char errName[] = "/tmp/vexil-stdout-test-XXXXXX";
    int err = mkstemp(errName);
    int pipeEnds[2] = {-1, -1};
    if (kind == Stdout::ReaderGone || kind == Stdout::ReaderGoneSigpipeIgnored) {
        EXPECT_EQ(pipe(pipeEnds), 0);
        close(pipeEnds[0]);  // the reader has gone before the first write
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(err, 2);
        int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        switch (kind) {
        case Stdout::Full: dup2(open("/dev/full", O_WRONLY), 1); break;
        case Stdout::Closed: close(1); break;
        case Stdout::ReaderGone:
            signal(SIGPIPE, SIG_DFL);
            dup2(pipeEnds[1], 1);
            break;
        case Stdout::ReaderGoneSigpipeIgnored:
            signal(SIGPIPE, SIG_IGN);  // kept across exec
            dup2(pipeEnds[1], 1);
            break;
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(VEXIL_BINARY));
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(VEXIL_BINARY, argv.data());
        _exit(127);
    }
    if (pipeEnds[1] >= 0) close(pipeEnds[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    RunResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    FILE* file = std::fopen(errName, "rb");
    for (int c; (c = std::fgetc(file)) != EOF;) result.err.push_back(static_cast<char>(c));
    std::fclose(file);
    close(err);
    std::remove(errName);
    return result;
}

// Every form that writes on stdout: results, help, version and the usage text.
const std::vector<std::vector<std::string>> Writers = {{Pipeline}, {"-q", Pipeline}, {"--help"}, {"--version"}, {}};

TEST(StandardOutput, AFailedWriteIsAnErrorWithStatusTwo) {
    for (Stdout kind : {Stdout::Full, Stdout::Closed, Stdout::ReaderGoneSigpipeIgnored})
        for (const std::vector<std::string>& args : Writers) {
            RunResult r = runWithStdout(kind, args);
            std::string shown = std::to_string(static_cast<int>(kind)) + " " + (args.empty() ? "" : args[0]);
            EXPECT_EQ(r.status, 2) << shown;
            ASSERT_GE(r.err.size(), std::string(WriteError).size()) << shown;
            EXPECT_EQ(r.err.substr(r.err.size() - std::string(WriteError).size()), WriteError) << shown;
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
    ASSERT_EQ(open.out, "");
    RunResult closed = runWithStdout(Stdout::Closed, {"-q", file.path()});
    EXPECT_EQ(closed.err, open.err);
    EXPECT_EQ(closed.status, open.status);
}

}  // namespace
