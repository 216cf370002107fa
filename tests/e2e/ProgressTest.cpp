#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "PrefixFixture.h"
#include "TerminalScreen.h"
#include "driver/Run.h"
#include "report/Messages.h"

// The progress line on a terminal: it shows while an STG is unfolded and
// while the searches and the filter run, and every trace of it is gone from
// the screen once the run has ended. Anywhere else the error stream is as
// without it.

namespace {

const std::string Examples = std::string(VEXIL_SOURCE_DIR) + "/examples/";


RunOptions options(const std::string& path, bool progress) {
    RunOptions o;
    o.path = path.c_str();
    o.jobs = 2;
    o.progress = progress;
    return o;
}

// The error stream of a run in this process, captured through a file.
std::string errorStream(const std::string& path, bool progress) {
    ErrorLevel = 0;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    runWithOptions(options(path, progress));
    std::fflush(stdout);
    testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    ErrorLevel = 0;
    return err;
}

// The error stream of run() in a child whose stderr is a pseudo-terminal;
// stdout goes to /dev/null.
std::string errorStreamOnTerminal(const std::function<int()>& run, int& status) {
    int master = -1;
    pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        _exit(run());
    }
    EXPECT_GT(child, 0) << "forkpty failed";
    std::string bytes;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) bytes.append(buffer, n);
        else if (n < 0 && errno == EINTR) continue;
        else break;  // EIO once the child has closed the terminal
    }
    close(master);
    waitpid(child, &status, 0);
    return bytes;
}

std::string errorStreamOnTerminal(const std::string& path, int& status) {
    return errorStreamOnTerminal([&path] { return runWithOptions(options(path, true)); }, status);
}

TEST(Progress, ShowsOnATerminalAndLeavesNoTrace) {
    for (const char* name : {"call.mci", "pipeline.mci"}) {
        std::string plain = errorStream(Examples + name, false);
        int status = -1;
        std::string terminal = errorStreamOnTerminal(Examples + name, status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name;
        EXPECT_NE(terminal.find("searches: 0/"), std::string::npos) << name;
        EXPECT_NE(terminal.find("deadlock filter: 0/"), std::string::npos) << name;
        EXPECT_EQ(screen(terminal), screen(plain)) << name;
        // The count line comes after the line has gone.
        size_t count = terminal.find("\nNumber of valid concurrency reductions");
        ASSERT_NE(count, std::string::npos) << name;
        EXPECT_EQ(terminal.find("filter", count), std::string::npos) << name;
    }
}

TEST(Progress, AbsentWhenStderrIsNoTerminal) {
    for (const char* name : {"call.mci", "pipeline.mci", "pipeline.g"})
        EXPECT_EQ(errorStream(Examples + name, true), errorStream(Examples + name, false)) << name;
}

// vexil-unfold, and vexil on an STG: the events so far show while the
// unfolder runs, and the line is gone before the summary line; vexil then
// draws its own.
TEST(Progress, UnfoldingShowsUntilTheSummaryLine) {
    const std::string Unfold = VEXIL_UNFOLD_BINARY;
    for (const char* name : {"call.g", "pipeline.g"}) {
        std::string stg = Examples + name;
        TempFile onTerminal{std::string()}, plainOut{std::string()};
        RunResult plainUnfold = runProgram(Unfold, {stg, plainOut.path()});
        ASSERT_EQ(plainUnfold.status, 0) << name;
        std::string plainVexil = errorStream(stg, false);
        struct Case {
            const char* program;
            std::function<int()> run;
            const std::string& plain;
        } cases[] = {
            {"vexil-unfold",
             [&] {
                 execl(Unfold.c_str(), Unfold.c_str(), stg.c_str(), onTerminal.path(), static_cast<char*>(nullptr));
                 return 127;
             },
             plainUnfold.err},
            {"vexil", [&] { return runWithOptions(options(stg, true)); }, plainVexil},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.program) + " " + name);
            int status = -1;
            std::string terminal = errorStreamOnTerminal(c.run, status);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            EXPECT_NE(terminal.find("unfolding: 0 events, "), std::string::npos);
            EXPECT_EQ(screen(terminal), screen(c.plain));
            size_t summary = terminal.find("\nPrefix: ");
            ASSERT_NE(summary, std::string::npos);
            EXPECT_EQ(screen(terminal.substr(0, summary)).find("unfolding"), std::string::npos);
            EXPECT_EQ(terminal.find("unfolding", summary), std::string::npos);
            if (c.program == std::string("vexil")) {
                EXPECT_NE(terminal.find("searches: 0/", summary), std::string::npos);
            }
        }
        EXPECT_EQ(readFile(onTerminal.path()), readFile(plainOut.path())) << name;
    }
}

}  // namespace
