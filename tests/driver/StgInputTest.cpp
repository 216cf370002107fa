#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "PrefixFixture.h"

// vexil given a .g file prints what "vexil-unfold net.g x.mci && vexil x.mci"
// prints. The status is the worse of the two steps, where the unfolder's
// warnings count as warnings of the run (1) rather than stopping it.

namespace {

// A file whose name ends in the given suffix, removed when the object goes.
class NamedFile {
public:
    NamedFile(const std::string& contents, const char* suffix) {
        const char* dir = std::getenv("TMPDIR");
        // mkstemps overwrites the six X in place and needs the suffix length to find them in front
        // of it: ".g" gives 2. An unset or empty TMPDIR falls back to /tmp.
        name = std::string(dir && *dir ? dir : "/tmp") + "/vexil-stg-test-XXXXXX" + suffix;
        int fd = mkstemps(&name[0], static_cast<int>(std::string(suffix).size()));
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
        close(fd);
    }
    ~NamedFile() { std::remove(name.c_str()); }
    // The pointer is into name, so it is valid only while the object lives.
    const char* path() const { return name.c_str(); }

private:
    std::string name;
};

RunResult twoStepRun(const std::string& stg, const std::vector<std::string>& options = {}) {
    // This only reserves a unique name: the unfolder fills the empty file, and the file goes on
    // return, after the second run has read it.
    NamedFile prefix("", ".mci");
    RunResult unfolded = runProgram(VEXIL_UNFOLD_BINARY, {stg, prefix.path()});
    // A failed unfolding leaves no prefix to search, so its error alone is the expected run.
    if (unfolded.status >= 2) return {"", unfolded.err, 2};
    std::vector<std::string> args = options;
    args.push_back(prefix.path());
    RunResult run = runProgram(VEXIL_BINARY, args);
    bool warned = unfolded.err.find("\nWarning: ") != std::string::npos;
    // The unfolder's messages come first. A warning lifts a status of 0 to 1, while a 2 from the
    // search stays 2.
    return {run.out, unfolded.err + run.err, std::max(run.status, warned ? 1 : 0)};
}

void expectSameRun(const RunResult& got, const RunResult& expected, const std::string& what) {
    EXPECT_EQ(got.out, expected.out) << what;
    EXPECT_EQ(got.err, expected.err) << what;
    EXPECT_EQ(got.status, expected.status) << what;
}

std::vector<std::string> shippedStgs() {
    std::string dir = std::string(VEXIL_SOURCE_DIR) + "/examples";
    std::vector<std::string> paths;
    DIR* d = opendir(dir.c_str());
    EXPECT_NE(d, nullptr);
    // If the folder did not open, the loop ends at once instead of calling readdir on null.
    while (dirent* e = d ? readdir(d) : nullptr) {
        std::string name = e->d_name;
        // The size test leaves out a file named just ".g".
        if (name.size() > 2 && name.compare(name.size() - 2, 2, ".g") == 0) paths.push_back(dir + "/" + name);
    }
    if (d) closedir(d);
    // readdir promises no order; sorting keeps the runs and their failure messages repeatable.
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(StgInput, EveryShippedStgGivesTheTwoStepOutput) {
    std::vector<std::string> stgs = shippedStgs();
    ASSERT_GE(stgs.size(), 5u);
    bool someReduction = false;
    for (const std::string& stg : stgs) {
        RunResult expected = twoStepRun(stg);
        EXPECT_NE(expected.err.find("\nPrefix: "), std::string::npos) << stg;
        expectSameRun(runProgram(VEXIL_BINARY, {stg}), expected, stg);
        someReduction = someReduction || !expected.out.empty();
    }
    // At least one example must list a reduction, or the comparisons could all pass on empty
    // outputs.
    EXPECT_TRUE(someReduction);
}

// Two concurrent handshakes joined by an output that waits for both
// acknowledgements, with a directive the unfolder warns about.
const char* const Warned =
    ".model joined\n.inputs a b\n.outputs x y z\n.frobnicate 1\n.graph\n"
    "z- x+ y+\nx+ a+\ny+ b+\na+ z+\nb+ z+\nz+ x- y-\nx- a-\ny- b-\na- z-\nb- z-\n"
    ".marking { <z-,x+> <z-,y+> }\n.end\n";

TEST(StgInput, UnfolderWarningsComeFirstAndMakeTheStatusOne) {
    NamedFile stg(Warned, ".g");
    RunResult expected = twoStepRun(stg.path());
    ASSERT_NE(expected.err.find("\nWarning: "), std::string::npos) << expected.err;
    ASSERT_NE(expected.out, "");
    RunResult got = runProgram(VEXIL_BINARY, {stg.path()});
    expectSameRun(got, expected, stg.path());
    EXPECT_EQ(got.status, 1);
    // Position 0, not merely found: the warning must open the error stream.
    EXPECT_EQ(got.err.find("\nWarning: "), 0u);
}

// A net written with toggles lists the reductions of the same net written with
// signs: its copies carry the signed names, and the value places only repeat
// what the net's order already says.
TEST(StgInput, TogglesGiveTheReductionsOfTheSignedNet) {
    const std::string examples = std::string(VEXIL_SOURCE_DIR) + "/examples/";
    const std::pair<const char*, const char*> cases[] = {
        // celement.g: a and b toggle, then c.
        {".inputs a b\n.outputs c\n.graph\na~ c~\nb~ c~\nc~ a~ b~\n.marking { <c~,a~> <c~,b~> }\n.end\n",
         "celement.g"},
        // interlock.g with the input t written without a sign.
        {".inputs t\n.outputs a b\n.graph\np0 a+\na+ p1\na+ q0\np1 a-\nq1 a-\na- p0\np2 b+\nb+ p3\np3 b-\n"
         "q0 b-\nb- p2\nb- q1\np4 t\nt p4\n.marking { p1 p3 q0 p4 }\n.end\n",
         "interlock.g"},
        // The same handshake as toggle-handshake.g, its initial values inferred.
        {".inputs req\n.outputs ack\n.graph\nreq~ ack~\nack~ req~\n.marking { <ack~,req~> }\n", "handshake.g"},
    };
    for (const auto& c : cases) {
        NamedFile stg(c.first, ".g");
        RunResult toggled = runProgram(VEXIL_BINARY, {stg.path()});
        RunResult signed_ = runProgram(VEXIL_BINARY, {examples + c.second});
        EXPECT_EQ(toggled.status, 0) << c.second << toggled.err;
        EXPECT_EQ(toggled.out, signed_.out) << c.second;
    }
    RunResult shipped = runProgram(VEXIL_BINARY, {examples + "toggle-handshake.g"});
    EXPECT_EQ(shipped.status, 0) << shipped.err;
    EXPECT_EQ(shipped.out, runProgram(VEXIL_BINARY, {examples + "handshake.g"}).out);
}

TEST(StgInput, UnfolderErrorsEndTheRunBeforeTheSearch) {
    NamedFile undeclared(".model bad\n.inputs a\n.graph\na+ q+\nq+ a+\n.marking { <q+,a+> }\n.end\n", ".g");
    NamedFile unsafe(".model twice\n.outputs a\n.graph\np a+\na+ p\n.marking { p p }\n.end\n", ".g");
    const std::string missing = "/nonexistent/net.g";
    for (const std::string& stg : {std::string(undeclared.path()), std::string(unsafe.path()), missing}) {
        // vexil is never told this output path, so equal error texts below also show that the
        // unfolder stopped on its input and not on the path.
        RunResult expected = runProgram(VEXIL_UNFOLD_BINARY, {stg, "/nonexistent/never-written.mci"});
        ASSERT_EQ(expected.status, 2) << stg;
        ASSERT_NE(expected.err.find("\nError: "), std::string::npos) << stg;
        RunResult got = runProgram(VEXIL_BINARY, {stg});
        EXPECT_EQ(got.out, "") << stg;
        EXPECT_EQ(got.err, expected.err) << stg;
        EXPECT_EQ(got.status, 2) << stg;
    }
}

TEST(StgInput, QuietDropsTheSizeLineButKeepsTheWarnings) {
    NamedFile stg(Warned, ".g");
    RunResult loud = runProgram(VEXIL_BINARY, {stg.path()});
    RunResult quiet = runProgram(VEXIL_BINARY, {"-q", stg.path()});
    EXPECT_EQ(quiet.out, loud.out);
    // Everything from the size line on is cut, the search statistics included, which leaves just
    // the warnings.
    EXPECT_EQ(quiet.err, loud.err.substr(0, loud.err.find("\nPrefix: ")));
    EXPECT_EQ(quiet.err.find("\nWarning: "), 0u);
    EXPECT_EQ(quiet.status, 1);
}

// The bound reaches the unfolder: at the prefix's size the run is as
// without it, one below it ends as vexil-unfold does with the same bound.
TEST(StgInput, MaxEventsBoundsTheUnfolding) {
    for (const std::string& stg : shippedStgs()) {
        RunResult plain = runProgram(VEXIL_BINARY, {stg});
        size_t at = plain.err.find(" conditions, ");
        ASSERT_NE(at, std::string::npos) << stg;
        // 13 is the length of " conditions, ", so the parse starts at the digits: "5 conditions, 4
        // events" gives 4.
        unsigned long events = std::strtoul(plain.err.c_str() + at + 13, nullptr, 10);
        // One less must still be at least 1, because 0 is refused as a bound.
        ASSERT_GE(events, 2u) << stg;
        std::string enough = std::to_string(events), fewer = std::to_string(events - 1);
        expectSameRun(runProgram(VEXIL_BINARY, {"--max-events", enough, stg}), plain, stg + " at its size");
        NamedFile out("", ".mci");
        RunResult unfold = runProgram(VEXIL_UNFOLD_BINARY, {"--max-events=" + fewer, stg, out.path()});
        ASSERT_NE(unfold.err.find("the limit given with --max-events"), std::string::npos) << unfold.err;
        expectSameRun(runProgram(VEXIL_BINARY, {"--max-events=" + fewer, stg}), {"", unfold.err, 2},
                      stg + " below its size");
    }
}

// The program run with its standard input read from a file.
RunResult runWithStdin(const std::string& program, const std::string& input, const std::vector<std::string>& args) {
    // The shell gets the program as $0 and the input file as $1. The file name is saved in f
    // before shift drops it, so "$@" holds just the program's own arguments, and exec makes the
    // exit status the program's.
    std::vector<std::string> shell = {"-c", "f=$1; shift; exec \"$0\" \"$@\" < \"$f\"", program, input};
    shell.insert(shell.end(), args.begin(), args.end());
    return runProgram("/bin/sh", shell);
}

// "--stg" reads any name as an STG, "-" is the standard input: each run as the
// same input under its usual name.
TEST(StgInput, TheStgOptionAndTheStandardInput) {
    const std::string examples = std::string(VEXIL_SOURCE_DIR) + "/examples/";
    const std::string g = examples + "pipeline.g", mci = examples + "pipeline.mci";
    NamedFile stg(readFile(g), ".stg");
    RunResult fromG = twoStepRun(g), fromMci = runProgram(VEXIL_BINARY, {mci});
    ASSERT_NE(fromG.out, "");
    expectSameRun(runProgram(VEXIL_BINARY, {"--stg", stg.path()}), fromG, "--stg .stg");
    expectSameRun(runWithStdin(VEXIL_BINARY, g, {"--stg", "-"}), fromG, "--stg -");
    expectSameRun(runWithStdin(VEXIL_BINARY, mci, {"-"}), fromMci, "-");
    expectSameRun(runWithStdin(VEXIL_BINARY, mci, {"-q", "--", "-"}), runProgram(VEXIL_BINARY, {"-q", mci}), "-- -");
    NamedFile prefix("", ".mci");
    RunResult unfolded = runWithStdin(VEXIL_UNFOLD_BINARY, g, {"-", prefix.path()});
    EXPECT_EQ(unfolded.status, 0) << unfolded.err;
    // This also ties the two shipped examples together: a change in what the unfolder writes needs
    // a new pipeline.mci.
    EXPECT_EQ(readFile(prefix.path()), readFile(mci));
}

TEST(StgInput, OnlyTheSuffixMakesAnStg) {
    // STG text under another name is read as a prefix file, as before.
    for (const char* suffix : {".stg", ".G", ".g.mci", "g"}) {
        // Each suffix misses ".g" by one detail: a longer ending, upper case, ".g" not at the end,
        // or no dot.
        NamedFile file(Warned, suffix);
        RunResult r = runProgram(VEXIL_BINARY, {file.path()});
        EXPECT_EQ(r.out, "") << suffix;
        EXPECT_EQ(r.err, std::string("\nError: incorrect syntax of ") + file.path() + "\n") << suffix;
        EXPECT_EQ(r.status, 2) << suffix;
    }
}

}  // namespace
