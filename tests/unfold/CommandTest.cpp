/*
 * Runs the unfolder as a separate process and checks what a caller can observe: exit status, the
 * text on each stream and the output file. Several tests are tables: a row gives arguments or the
 * text of a net with the message expected, and the loop runs the program once per row. Status 0
 * stands for help, version or a written prefix, and 2 for a run that was refused. The tests share
 * two constant strings and no changing state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "PrefixFixture.h"

namespace {

const std::string Unfold = VEXIL_UNFOLD_BINARY;

TEST(UnfoldCommand, WithoutArgumentsPrintsUsage) {
    RunResult r = runProgram(Unfold, {});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("Usage:\n\tvexil-unfold net.g prefix.mci\n"), std::string::npos);
}

// The std::string wrapper is needed because + cannot join two plain character strings.
const std::string HandshakeG = std::string(VEXIL_SOURCE_DIR) + "/examples/handshake.g";

// Help and version go to stdout with status 0, wherever they stand; nothing is written.
TEST(UnfoldCommand, HelpAndVersion) {
    // The last row puts --version first and still expects the usage text, so help wins over
    // version whatever their order.
    std::vector<std::string> help[] = {{"-h"}, {"--help"}, {HandshakeG, "--help", "out.mci"}, {"--version", "-h"}};
    for (const auto& arguments : help) {
        RunResult r = runProgram(Unfold, arguments);
        EXPECT_EQ(r.status, 0) << arguments[0];
        EXPECT_NE(r.out.find("Usage:\n\tvexil-unfold net.g prefix.mci\n"), std::string::npos);
        EXPECT_NE(r.out.find("--max-events N"), std::string::npos);
        EXPECT_EQ(r.err, "");
    }
    RunResult r = runProgram(Unfold, {"--version"});
    EXPECT_EQ(r.status, 0);
    // Equality, unlike the searches above, also rules out any usage text printed along with the
    // version.
    EXPECT_EQ(r.out, std::string("vexil-unfold ") + VEXIL_VERSION + "\n");
}

// Help, version and the usage text that cannot reach the standard output are an error.
TEST(UnfoldCommand, LostStandardOutputIsAnError) {
    const std::string error = "\nError: cannot write the standard output\n";
    for (Stdout kind : {Stdout::Full, Stdout::Closed, Stdout::ReaderGoneSigpipeIgnored})
        for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"--version"}, {}}) {
            RunResult r = runWithStdout(Unfold, kind, args);
            // The empty argument list is one of the cases, so args[0] may be read only after the
            // check.
            SCOPED_TRACE(std::to_string(static_cast<int>(kind)) + " " + (args.empty() ? "" : args[0]));
            EXPECT_EQ(r.status, 2);
            // Without arguments the status is 2 even when the output works, so for that case this
            // text is what shows that the lost output was noticed.
            EXPECT_EQ(r.err, error);
        }
}

// A bad option is one error line and the usage on stderr, status 2, nothing written.
TEST(UnfoldCommand, BadOptionsAreUsageErrors) {
    struct Case {
        std::vector<const char*> before;  // arguments in front of the two paths
        const char* after;                // one more argument after them, or null
        // The row with --help in front and -x at the end expects the error, so a bad option wins
        // over an earlier request for help. In "--max-events -5" the -5 is taken as the option's
        // value, not as an unknown option.
        const char* message;
    } cases[] = {
        {{"-x"}, nullptr, "unknown option -x"},
        {{"--help"}, "-x", "unknown option -x"},
        {{}, "--verbose", "unknown option --verbose"},
        {{}, "--max-events", "option --max-events needs a number of events"},
        {{"--max-events", "ten"}, nullptr, "option --max-events needs a whole number of at least 1, not ten"},
        {{"--max-events=0"}, nullptr, "option --max-events needs a whole number of at least 1, not 0"},
        {{"--max-events", "-5"}, nullptr, "option --max-events needs a whole number of at least 1, not -5"},
        {{"--max-events", "99999999999999999999999"}, nullptr,
         "option --max-events needs a whole number of at least 1, not 99999999999999999999999"},
    };
    for (const Case& c : cases) {
        OutputPath out;
        std::vector<std::string> arguments(c.before.begin(), c.before.end());
        arguments.push_back(HandshakeG);
        arguments.push_back(out.path());
        // Coming last, a bare --max-events has no word after it to take as its number.
        if (c.after) arguments.push_back(c.after);
        RunResult r = runProgram(Unfold, arguments);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_EQ(r.out, "");
        std::string head = std::string("\nError: ") + c.message + "\n";
        // Only the start of stderr is compared, because the usage text follows the error line.
        EXPECT_EQ(r.err.compare(0, head.size(), head), 0) << r.err;
        EXPECT_NE(r.err.find("Usage:\n\tvexil-unfold net.g prefix.mci\n"), std::string::npos);
        EXPECT_FALSE(out.exists());
    }
}

// Options may stand anywhere; after "--" everything is a path.
TEST(UnfoldCommand, OptionsAndPathsInAnyOrder) {
    std::vector<std::vector<std::string>> forms = {
        {"--", "IN", "OUT"},
        {"--max-events", "1000", "IN", "OUT"},
        {"IN", "--max-events=1000", "OUT"},
        {"IN", "OUT", "--max-events", "1000"},
    };
    for (auto& form : forms) {
        OutputPath out;
        // The placeholders are replaced in the form itself, since the output path is known only
        // once out exists; other words are assigned to themselves. The trace below therefore
        // prints real paths.
        for (std::string& a : form) a = a == "IN" ? HandshakeG : a == "OUT" ? out.path() : a;
        RunResult r = runProgram(Unfold, form);
        EXPECT_EQ(r.status, 0) << form[0] << " " << form[1];
        // A limit of 1000 is far above the 4 events of this net, so all four forms must give the
        // same size.
        EXPECT_EQ(r.err, "\nPrefix: 5 conditions, 4 events, 1 cut-offs\n");
        EXPECT_TRUE(out.exists());
    }
    // After "--" an option name is a path, so "-h" is the missing output here.
    RunResult r = runProgram(Unfold, {"--", HandshakeG, "-h", "extra"});
    // Three paths are left here, one too many. Status 2 tells this usage text from real help,
    // which would end with 0.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("Usage:"), std::string::npos);
}

// A written prefix is success, even after warnings.
TEST(UnfoldCommand, WarningsDoNotFail) {
    struct Case {
        const char* text;
        const char* warning;
    } cases[] = {
        {".inputs a\n.graph\np a+\na+ p\n.slowenv\n.marking { p }\n", ":5: unknown directive .slowenv ignored"},
        {".inputs a\n.graph\np a+\na+ p\n", ": no .marking: no place is marked and the prefix is empty"},
    };
    for (const Case& c : cases) {
        TempFile in{std::string(c.text)};
        OutputPath out;
        RunResult r = runProgram(Unfold, {in.path(), out.path()});
        EXPECT_EQ(r.status, 0) << c.text;
        // Position 0 means the warning opens stderr; equality would fail, as the size line of a
        // written prefix goes there too.
        EXPECT_EQ(r.err.find(std::string("\nWarning: ") + in.path() + c.warning + "\n"), 0u) << r.err;
        EXPECT_TRUE(out.exists());
    }
}

TEST(UnfoldCommand, WritesThePrefixAndItsSize) {
    OutputPath out;
    std::string example = std::string(VEXIL_SOURCE_DIR) + "/examples/handshake.g";
    RunResult r = runProgram(Unfold, {example, out.path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "\nPrefix: 5 conditions, 4 events, 1 cut-offs\n");
    // The whole file is compared, so a change in node order or layout fails here even when the
    // counts above still agree.
    EXPECT_EQ(out.contents(), readFile(std::string(VEXIL_SOURCE_DIR) + "/examples/handshake.mci"));
}

TEST(UnfoldCommand, ErrorsWriteNothing) {
    struct Case {
        const char* text;
        // In the second row p and q are both marked, so a+ and b+ can both fire and each puts a
        // token in r. That concerns the net and not one line, so the message has no line number.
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
        // Equality also shows that neither the usage text nor a size line follows the error.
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
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find(std::string("\nWarning: ") + in.path() + ":4: dummy cn_76_rq"), std::string::npos);
    // The prefix just written is the input here, so out must still exist and the first run must
    // have succeeded.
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
    };
    for (const Case& c : cases) {
        TempFile in{std::string(c.text)};
        OutputPath out;
        RunResult r = runProgram(Unfold, {in.path(), out.path()});
        EXPECT_EQ(r.status, 2) << c.text;
        EXPECT_EQ(r.err, std::string("\nError: ") + in.path() + c.message);
        // Status and message alone would not reveal an output file created before the run failed.
        EXPECT_FALSE(out.exists()) << c.text;
    }
}

}  // namespace
