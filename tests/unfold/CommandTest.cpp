#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "PrefixFixture.h"

namespace {

const std::string Unfold = VEXIL_UNFOLD_BINARY;

// A path in the temporary directory where nothing is yet.
struct OutputPath {
    TempFile file{std::string()};
    OutputPath() { std::remove(file.path()); }
    std::string path() const { return file.path(); }
    bool exists() const { return std::ifstream(file.path()).good(); }
    std::string contents() const {
        std::ifstream in(file.path(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST(UnfoldCommand, WithoutArgumentsPrintsUsage) {
    RunResult r = runProgram(Unfold, {});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("Usage:\n\tvexil-unfold net.g prefix.mci\n"), std::string::npos);
}

TEST(UnfoldCommand, WritesThePrefixAndItsSize) {
    OutputPath out;
    std::string example = std::string(VEXIL_SOURCE_DIR) + "/examples/handshake.g";
    RunResult r = runProgram(Unfold, {example, out.path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "\nPrefix: 5 conditions, 4 events, 1 cut-offs\n");
    std::ifstream shipped(std::string(VEXIL_SOURCE_DIR) + "/examples/handshake.mci", std::ios::binary);
    std::ostringstream s;
    s << shipped.rdbuf();
    EXPECT_EQ(out.contents(), s.str());
}

TEST(UnfoldCommand, ErrorsWriteNothing) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {".inputs a\n.graph\na+ b+\n", ":3: undeclared signal b in b+\n"},
        {".inputs a b\n.graph\np a+\nq b+\na+ r\nb+ r\n.marking { p q }\n",
         ": the net is not safe: firing i.a+ can put a second token in place r\n"},
    };
    for (const Case& c : cases) {
        TempFile in{std::string(c.text)};
        OutputPath out;
        RunResult r = runProgram(Unfold, {in.path(), out.path()});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, std::string("\nError: ") + in.path() + c.message);
        EXPECT_FALSE(out.exists());
    }
}

// Irregular names pass through with a warning, and vexil's label checks then report them.
TEST(UnfoldCommand, IrregularNamesReachVexilAsWritten) {
    TempFile in{std::string(".outputs a\n.dummy cn_76_rq\n.graph\n"
                            "a+ cn_76_rq+\ncn_76_rq+ a-\na- a+\n.marking { <a-,a+> }\n")};
    OutputPath out;
    RunResult r = runProgram(Unfold, {in.path(), out.path()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(std::string("\nWarning: ") + in.path() + ":4: dummy cn_76_rq"), std::string::npos);
    RunResult v = runProgram(VEXIL_BINARY, {out.path()});
    EXPECT_EQ(v.status, 1);
    EXPECT_NE(v.err.find("\nWarning: dummy transition cn_76_rq+ cannot have sign\n"), std::string::npos);
}

// Forms that would give a prefix vexil cannot use, or a wrong one, stop at unfolding.
TEST(UnfoldCommand, InputsThatAreNotAnStgWriteNothing) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"", ": the file is empty\n"},
        {".internal i48\n.graph\np i48\ni48 p\n.marking { p }\n",
         ":3: transition i48 has no sign: write i48+ or i48- for an edge of internal signal i48, or declare i48 with "
         ".dummy\n"},
        {".outputs a b\n.graph\na~ b+\nb+ b-\nb- a~\n.marking { <b-,a~> }\n",
         ":3: toggle transition a~ is not supported: write each edge as a+ or a-\n"},
    };
    for (const Case& c : cases) {
        TempFile in{std::string(c.text)};
        OutputPath out;
        RunResult r = runProgram(Unfold, {in.path(), out.path()});
        EXPECT_EQ(r.status, 2) << c.text;
        EXPECT_EQ(r.err, std::string("\nError: ") + in.path() + c.message);
        EXPECT_FALSE(out.exists()) << c.text;
    }
}

}  // namespace
