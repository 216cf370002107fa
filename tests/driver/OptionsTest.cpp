#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrefixFixture.h"

// The options of vexil, and the forms without options that other programs
// rely on and that must not change.

namespace {

const std::string Pipeline = std::string(VEXIL_SOURCE_DIR) + "/examples/pipeline.mci";
const char* const PipelineOut = "i.ra+ --> O.la+\ni.ra- --> O.la-\n";

std::string tail(const std::string& text, size_t from) { return from <= text.size() ? text.substr(from) : ""; }

// The statistics lines of a run: everything on stderr from the relation line on.
bool hasStatistics(const std::string& err) {
    return err.find("\nConcurrency relation: |V|=") != std::string::npos &&
           err.find("\n XOR set tree: nodes=") != std::string::npos &&
           err.find("\nNumber of valid concurrency reductions: ") != std::string::npos;
}

TEST(Options, FormsWithoutOptionsAndPlacesOfOptionsGiveTheSameRun) {
    RunResult plain = runProgram(VEXIL_BINARY, {Pipeline});
    ASSERT_EQ(plain.out, PipelineOut);
    ASSERT_TRUE(hasStatistics(plain.err));
    ASSERT_EQ(plain.status, 0);
    const std::vector<std::vector<std::string>> same = {
        {Pipeline, "more", "args"}, {Pipeline, "x.mci"},      {"--", Pipeline},          {"-j", "2", Pipeline},
        {"-j3", Pipeline},          {"--jobs=0", Pipeline},   {"--jobs", "1", Pipeline}, {"-j", "1", "--", Pipeline, "-x"},
        // A prefix file is read whole: the bound is for the unfolding of a .g.
        {"--max-events", "1", Pipeline}, {"--max-events=1", Pipeline},
        // The SAT enumeration of the maximal sets, kept for comparisons.
        {"--enumerator=sat", Pipeline}, {"--enumerator=backtrack", Pipeline},
        // Nothing after the path is read, whatever it starts with: the form
        // with one path and more arguments runs as it always has.
        {Pipeline, "-x"}, {Pipeline, "--"}, {Pipeline, "--", "-q"}, {Pipeline, "-q"}, {Pipeline, "-q", "-h"},
        {Pipeline, "--help"}, {Pipeline, "--version"}, {Pipeline, "-j"}, {Pipeline, "-j", "x"}, {Pipeline, "--delay"},
        {Pipeline, "--delay", "O.la+"}, {Pipeline, "--max-events"}, {Pipeline, "-o", "out.txt"},
        {Pipeline, "--enumerator=minisat"},
    };
    for (const std::vector<std::string>& args : same) {
        RunResult r = runProgram(VEXIL_BINARY, args);
        std::string shown = args[0] + " " + args[1];
        EXPECT_EQ(r.out, plain.out) << shown;
        EXPECT_EQ(r.err, plain.err) << shown;
        EXPECT_EQ(r.status, plain.status) << shown;
    }
}

TEST(Options, HelpAndVersionPrintOnStdoutAndDoNotRun) {
    RunResult help = runProgram(VEXIL_BINARY, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("vexil - generator of valid concurrency reductions\n", 0), 0u) << help.out;
    for (const char* option : {"-h", "--help", "-q", "--quiet", "-j N", "--jobs N", "--stg", "--version", "net.g",
                               "--delay NAME", "--max-events N"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    EXPECT_EQ(help.out.find("--enumerator"), std::string::npos) << "a comparison option, not for the usage";

    const std::vector<std::vector<std::string>> helps = {{"-h"}, {"--help", Pipeline}, {"-q", "-h", Pipeline}};
    for (const std::vector<std::string>& args : helps) {
        RunResult r = runProgram(VEXIL_BINARY, args);
        EXPECT_EQ(r.out, help.out) << args[0];
        EXPECT_EQ(r.err, "") << args[0];
        EXPECT_EQ(r.status, 0) << args[0];
    }
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"--version"}, {"--version", Pipeline}}) {
        RunResult r = runProgram(VEXIL_BINARY, args);
        EXPECT_EQ(r.out, std::string("vexil ") + VEXIL_VERSION + "\n");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
}

// The usage errors are in the table of tests/e2e/ArgumentTableTest.cpp.

TEST(Options, DoubleDashMakesTheNextArgumentAPath) {
    RunResult r = runProgram(VEXIL_BINARY, {"-q", "--", "-missing.mci", "-x"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "\nError: cannot open -missing.mci for input\n");
    EXPECT_EQ(r.status, 2);
}

TEST(Options, QuietKeepsResultsWarningsAndErrorsOnly) {
    // A dead signal: a warning, then the run goes on (status 1).
    PrefixBuilder dead;
    dead.places({"p1", "p2", "p3", "p4"}).transitions({"O.u+", "O.w+", "O.z+"});
    uint32_t u = dead.event("O.u+"), w = dead.event("O.w+");
    dead.initial("p1", {u});
    dead.initial("p2", {w});
    dead.condition("p3", u, {});
    dead.condition("p4", w, {});
    TempFile deadFile = dead.write();
    // A label error: no search.
    PrefixBuilder unsigned_;
    unsigned_.places({"p"}).transitions({"O.a"});
    unsigned_.initial("p", {unsigned_.event("O.a")});
    TempFile unsignedFile = unsigned_.write();

    struct Case {
        std::string path;
        std::string err;  // of the quiet run
    };
    const Case cases[] = {
        {Pipeline, ""},
        {deadFile.path(), "\nWarning: signal z is dead\n"},
        {unsignedFile.path(), "\nError: non-dummy transition a has no sign\n"},
        {"/nonexistent/prefix.mci", "\nError: cannot open /nonexistent/prefix.mci for input\n"},
    };
    for (const Case& c : cases) {
        RunResult loud = runProgram(VEXIL_BINARY, {c.path});
        for (const char* option : {"-q", "--quiet"}) {
            RunResult quiet = runProgram(VEXIL_BINARY, {option, c.path});
            EXPECT_EQ(quiet.out, loud.out) << c.path;
            EXPECT_EQ(quiet.err, c.err) << c.path;
            EXPECT_EQ(quiet.status, loud.status) << c.path;
            // The loud run says the same first, then its statistics.
            EXPECT_EQ(loud.err.substr(0, c.err.size()), c.err) << c.path;
        }
        if (loud.status < 2) {
            EXPECT_TRUE(hasStatistics(tail(loud.err, c.err.size()))) << c.path;
        }
    }
    RunResult deadRun = runProgram(VEXIL_BINARY, {"-q", deadFile.path()});
    EXPECT_EQ(deadRun.status, 1);
    EXPECT_NE(deadRun.out, "");
}

}  // namespace
