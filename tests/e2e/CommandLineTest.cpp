/*
 * Runs the vexil binary on command lines and inputs that must be refused, comparing standard
 * output, error stream and exit status exactly. Refused input leaves standard output empty and
 * puts one message on the error stream; a bare call does the reverse, and all end with status 2.
 */
#include <gtest/gtest.h>

#include "PrefixFixture.h"

namespace {

const char* const Usage =
    "\nvexil - generator of valid concurrency reductions\n\nUsage:\n\tvexil prefix.mci\n\n"
    "The list of valid concurrency reductions is printed to the standard output.\n";

TEST(CommandLine, NoArgumentPrintsUsage) {
    RunResult r = runProgram(VEXIL_BINARY, {});
    // The usage text belongs on standard output even though the status reports failure.
    EXPECT_EQ(r.out, Usage);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 2);
}

TEST(CommandLine, BadInputsEndAtOnceWithStatusTwo) {
    TempFile empty(std::string(""));
    RawFile truncated;
    truncated.words({3, 2, 1});
    TempFile cut(truncated.bytes);
    RawFile huge;
    huge.words({4000000000u, 1, 2});
    TempFile claims(huge.bytes);
    struct Case {
        std::string path;
        std::string err;
    };
    const Case cases[] = {
        {"/nonexistent/prefix.mci", "\nError: cannot open /nonexistent/prefix.mci for input\n"},
        {empty.path(), std::string("\nError: incorrect syntax of ") + empty.path() + "\n"},
        {cut.path(), std::string("\nError: incorrect syntax of ") + cut.path() + "\n"},
        {claims.path(), std::string("\nError: incorrect syntax of ") + claims.path() + "\n"},
    };
    for (const Case& c : cases) {
        // The second argument must change nothing: the expected message names the first path
        // alone.
        RunResult r = runProgram(VEXIL_BINARY, {c.path, "ignored"});
        EXPECT_EQ(r.out, "") << c.path;
        EXPECT_EQ(r.err, c.err) << c.path;
        EXPECT_EQ(r.status, 2) << c.path;
    }
}

TEST(CommandLine, LabelErrorsStopBeforeTheSearch) {
    PrefixBuilder b;
    // The label has neither + nor -, and the message names it without its O. prefix.
    b.places({"p"}).transitions({"O.a"});
    b.initial("p", {b.event("O.a")});
    TempFile file = b.write();
    RunResult r = runProgram(VEXIL_BINARY, {file.path()});
    EXPECT_EQ(r.out, "");
    // Exact equality also rules out a concurrency relation line, so the run stopped before
    // printing one.
    EXPECT_EQ(r.err, "\nError: non-dummy transition a has no sign\n");
    EXPECT_EQ(r.status, 2);
}

}  // namespace
