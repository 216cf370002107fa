#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "ApplyTestNets.h"
#include "PrefixChecks.h"
#include "PrefixFixture.h"
#include "report/ShownText.h"

namespace {

// The build passes in the path of the program and the source folder, so the tests do not depend on
// the folder they are started from.
const std::string Apply = VEXIL_APPLY_BINARY;
const std::string Pipeline = std::string(VEXIL_SOURCE_DIR) + "/examples/pipeline.g";

// The usage goes to standard output here as with --help, but the status is 2, so a script that
// forgot its arguments notices.
TEST(ApplyCommand, WithoutArgumentsPrintsUsage) {
    RunResult r = runProgram(Apply, {});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("Usage:\n\tvexil-apply net.g"), std::string::npos);
}

TEST(ApplyCommand, HelpAndVersionGoToStandardOutputWithStatusZero) {
    RunResult help = runProgram(Apply, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage:\n\tvexil-apply net.g"), std::string::npos);
    RunResult version = runProgram(Apply, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("vexil-apply ") + VEXIL_VERSION + "\n");
}

// Each case is appended to a command line that is complete but for its reductions, with -o and
// --check already set. A fault anywhere must stop the run before the output file is created, even
// when an earlier reduction is good, as i.ra+ --> O.la+ is in the second case.
TEST(ApplyCommand, ErrorsNameTheFaultAndWriteNothing) {
    // The expected texts are parts of the message. --max-events has two of them: one for the value
    // 0 and one for a value left out.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"i.ra+ -> O.la+"}, "\nError: malformed reduction 'i.ra+ -> O.la+'"},
        {{"i.ra+ --> O.la+", "i.rb+ --> O.la-"}, "\nError: i.rb+ --> O.la-: unknown transition i.rb+\n"},
        {{"O.la+ --> i.ra+"}, "the delayed transition i.ra+ is an input"},
        {{}, "\nError: no reduction given\n"},
        {{"--from", "/nonexistent/list"}, "\nError: cannot open /nonexistent/list for input\n"},
        {{"i.ra+ --> O.la+", "--max-events", "0"},
         "\nError: option --max-events needs a whole number of at least 1, not 0\n"},
        {{"i.ra+ --> O.la+", "--max-events"}, "\nError: option --max-events needs a number of events\n"},
        {{"i.ra+ --> O.la+", "--max-states", "0"},
         "\nError: option --max-states needs a number of states from 1 to 1000000000\n"},
        {{"i.ra+ --> O.la+", "--max-states"}, "\nError: option --max-states needs a number of states"},
    };
    for (const auto& c : cases) {
        // A new path for each case, so a file left behind by one case cannot fail the next.
        OutputPath out;
        std::vector<std::string> args{Pipeline, "-o", out.path(), "--check"};
        args.insert(args.end(), c.first.begin(), c.first.end());
        RunResult r = runProgram(Apply, args);
        SCOPED_TRACE(r.err);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.second), std::string::npos);
        EXPECT_FALSE(out.exists());
        EXPECT_EQ(r.out, "");
    }
}

// Forms of the command line that refuse their input: status 2, nothing written.
TEST(ApplyCommand, BadInputsAreRefused) {
    // out must not come into being in any case. red is a valid list of reductions that one case
    // names both as input and as output.
    OutputPath out, red;
    std::ofstream(red.path()) << "i.ra+ --> O.la+\n";
    const std::string dir = std::string(VEXIL_SOURCE_DIR) + "/examples";
    // Here the whole error text is compared, including the hints for -0-> and for a name without
    // its i. prefix. In the last case /tmp/../ leads back to the root, so both spellings reach the
    // same file: the clash must be found although the texts differ and the file does not exist
    // yet. The message quotes the path as it was given.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{Pipeline, "{} --> O.la+"}, "\nError: {} --> O.la+: the set is empty, so O.la+ could never occur\n"},
        {{Pipeline, "i.ra+ -0-> O.la+"},
         "\nError: malformed reduction 'i.ra+ -0-> O.la+': expected S --> t or S -1-> t (-0-> is written -->)\n"},
        {{Pipeline, "ra+ --> O.la+"}, "\nError: ra+ --> O.la+: unknown transition ra+; did you mean i.ra+?\n"},
        {{dir, "i.ra+ --> O.la+"}, "\nError: cannot read " + dir + ": it is a directory\n"},
        {{Pipeline, "--from", dir}, "\nError: cannot read " + dir + ": it is a directory\n"},
        {{Pipeline, "--from", red.path(), "-o", red.path()},
         "\nError: cannot write " + red.path() + ": it is also the file of --from\n"},
        {{Pipeline, "i.ra+ --> O.la+", "-o", out.path(), "--dot", out.path()},
         "\nError: cannot write " + out.path() + ": it is also the file of -o\n"},
        {{Pipeline, "i.ra+ --> O.la+", "--dot", out.path(), "--png", "/tmp/../" + out.path()},
         "\nError: cannot write /tmp/../" + out.path() + ": it is also the file of --dot\n"},
    };
    for (const auto& c : cases) {
        RunResult r = runProgram(Apply, c.first);
        // Labels a failure with the second argument, so each case needs at least two.
        SCOPED_TRACE(c.first[1]);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.second);
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(out.exists());
    }
    // The list is unchanged: the clash was found before the file was opened for writing, which
    // would have emptied it.
    EXPECT_EQ(readFile(red.path()), "i.ra+ --> O.la+\n");
}

// After "--" every argument is the net or a reduction, even one that starts with "-".
TEST(ApplyCommand, DoubleDashEndsTheOptions) {
    RunResult r = runProgram(Apply, {"--", Pipeline, "i.ra+ --> O.la+"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The reduction adds the place cr1 between the two transitions, so these lines show that it
    // was read and applied.
    EXPECT_NE(r.out.find("ra+ cr1\ncr1 la+\n"), std::string::npos);
    // The same word is an option before "--" and a malformed reduction after it.
    RunResult dash = runProgram(Apply, {Pipeline, "--", "--check"});
    EXPECT_EQ(dash.status, 2);
    EXPECT_EQ(dash.err, "\nError: malformed reduction '--check': expected S --> t or S -1-> t\n");
}

// A reduced net, a prefix's net, the usage: whatever does not reach the
// standard output is an error, said once at the end, with status 2. The net
// with a long comment writes more than the output buffer holds.
TEST(ApplyCommand, LostStandardOutputIsAnError) {
    TempFile longNet{readFile(Pipeline) + "# " + std::string(20000, 'x') + "\n"};
    // Each entry normally writes something to standard output, the empty one the usage. An entry
    // that writes nothing there would have nothing to lose and could not give the error.
    const std::vector<std::string> writers[] = {
        {Pipeline, "i.ra+ --> O.la+"},
        {longNet.path(), "i.ra+ --> O.la+"},
        {"--net", std::string(VEXIL_SOURCE_DIR) + "/examples/pipeline.mci"},
        {"--help"},
        {"--version"},
        {},
    };
    const std::string error = "\nError: cannot write the standard output\n";
    // Writing to a pipe without a reader normally kills the process with SIGPIPE. With the signal
    // ignored the write fails instead, and the program lives to report it.
    for (Stdout kind : {Stdout::Full, Stdout::Closed, Stdout::ReaderGoneSigpipeIgnored})
        for (const std::vector<std::string>& args : writers) {
            RunResult r = runWithStdout(Apply, kind, args);
            SCOPED_TRACE(std::to_string(static_cast<int>(kind)) + " " + (args.empty() ? "" : args[0]));
            // Even --help and --version, otherwise 0, must give 2 when their text is lost.
            EXPECT_EQ(r.status, 2);
            EXPECT_TRUE(endsWith(r.err, error)) << r.err;
            // The error is known to end the text, so if its first occurrence is also at the end
            // there is no other. The error has 41 characters: when nothing else was printed, find
            // gives 0 and the size difference is 41 - 41 = 0.
            EXPECT_EQ(r.err.find(error), r.err.size() - error.size()) << "once";
        }
}

TEST(ApplyCommand, ListFromStandardInputAppliedAndChecked) {
    OutputPath out;
    // The words after the script become $0, $1 and $2, so the paths need no quoting inside it. The
    // empty line between the two reductions must be skipped: the summary below counts 2.
    RunResult r = runProgram("/bin/sh", {"-c", "printf 'i.ra+ --> O.la+\\n\\ni.ra- --> O.la-\\n' | \"$0\" \"$1\" --from - "
                                               "--check -o \"$2\"",
                                         Apply, Pipeline, out.path()});
    EXPECT_EQ(r.status, 0) << r.err;
    // Each reduction is first checked alone and then all together, in the order of the list. Alone
    // each leaves 10 states, together 8, so the last line does not follow from the others and
    // needs its own check.
    EXPECT_EQ(r.err, "i.ra+ --> O.la+: safe, no new deadlock, O.la+ occurs, never starved "
                     "(state graph, 10 states)\n"
                     "i.ra- --> O.la-: safe, no new deadlock, O.la- occurs, never starved "
                     "(state graph, 10 states)\n"
                     "all 2 reductions: safe, no new deadlock, O.la+ occurs, O.la- occurs, never starved "
                     "(state graph, 8 states)\n");
    EXPECT_EQ(r.out, "");
    StgNet reduced = netOf(out.contents());
    EXPECT_EQ(reduced.places.size(), 13u);  // eleven implicit places and cr1, cr2
}

// A net read from toggles has no word in its text for each copy: -o writes the
// net itself with the new place, which reads back as the reduced net and checks
// as the same net written with signs does; --net of its prefix reads back too,
// with the reductions of the signed net.
TEST(ApplyCommand, ToggleNetsAreWrittenAsNetsThatReadBack) {
    const std::string signedNet = std::string(VEXIL_SOURCE_DIR) + "/examples/interlock.g";
    TempFile toggled{std::string(".inputs t\n.outputs a b\n.graph\np0 a+\na+ p1\na+ q0\np1 a-\nq1 a-\na- p0\n"
                                 "p2 b+\nb+ p3\np3 b-\nq0 b-\nb- p2\nb- q1\np4 t~\nt~ p4\n"
                                 ".marking { p1 p3 q0 p4 }\n.end\n")};
    OutputPath out, signedOut;
    RunResult r = runProgram(Apply, {toggled.path(), "O.b+ --> O.a+", "--check", "-o", out.path()});
    RunResult s = runProgram(Apply, {signedNet, "O.b+ --> O.a+", "--check", "-o", signedOut.path()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, s.err);
    StgNet reduced = netOf(out.contents());
    EXPECT_FALSE(reduced.hasToggles);
    EXPECT_EQ(reduced.transitions, (std::vector<std::string>{"O.a+", "O.a-", "O.b+", "O.b-", "i.t+", "i.t-"}));
    EXPECT_EQ(reduced.places.size(), 10u);  // seven places, t@0, t@1 and cr1
    OutputPath prefix;
    ASSERT_EQ(runProgram(VEXIL_UNFOLD_BINARY, {toggled.path(), prefix.path()}).status, 0);
    RunResult net = runProgram(Apply, {"--net", prefix.path()});
    ASSERT_EQ(net.status, 0) << net.err;
    StgNet back = netOf(net.out);
    EXPECT_EQ(back.transitions.size(), 6u);
    EXPECT_EQ(back.places.size(), 9u);
    TempFile written{net.out};
    EXPECT_EQ(runProgram(VEXIL_BINARY, {"--stg", written.path()}).out, runProgram(VEXIL_BINARY, {signedNet}).out);
}

// Reductions reach the error stream when they are refused: a control
// character is named by its code and the line by its number, never shown;
// a long line or name is cut in the message.
TEST(ApplyCommand, ControlCharactersAndLongNamesInReductions) {
    using namespace std::string_literals;
    const std::string Printable = "control character 0x1b in a reduction: names are printable text\n";
    TempFile list{"i.ra+ --> O.la+\n\x1b]0;pwned\x07 --> O.la+\n\ni.ra- --> O.la-\ni.ra+\0 --> O.la+\n"s};
    const std::string listError = "\nError: " + std::string(list.path()) + ":2: " + Printable + "\nError: " +
                                  list.path() + ":5: control character 0x00 in a reduction: names are printable text\n";
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{Pipeline, "i.ra+ --> O.la+", "\x1b[31mi.ra+ --> O.la+"}, "\nError: " + Printable},
        {{Pipeline, "i.ra+ -->\x7fO.la+"},
         "\nError: control character 0x7f in a reduction: names are printable text\n"},
        {{Pipeline, "--from", list.path()}, listError},
        {{Pipeline, "--effects", "--from", list.path()}, listError},
    };
    for (const auto& c : cases) {
        OutputPath out;
        std::vector<std::string> args = c.first;
        args.insert(args.end(), {"-o", out.path()});
        RunResult r = runProgram(Apply, args);
        SCOPED_TRACE(c.first.back());
        EXPECT_EQ(r.err, c.second);
        EXPECT_EQ(r.status, 2);
        EXPECT_FALSE(out.exists());
    }
    // Tabs and a CR of a CRLF list stay separators.
    TempFile crlf{std::string("i.ra+\t-->\tO.la+\r\n")};
    RunResult spaced = runProgram(Apply, {Pipeline, "--effects", "--from", crlf.path(), "--format", "csv"});
    EXPECT_EQ(spaced.status, 0) << spaced.err;
    const std::string name(100000, 'x');
    for (const std::string& line : {name + " --> O.la+", "{i.ra+," + name + "} --> O.la+", name}) {
        RunResult r = runProgram(Apply, {Pipeline, line});
        EXPECT_EQ(r.status, 2);
        EXPECT_LT(r.err.size(), 2 * MaxShownBytes + 100) << r.err.substr(0, 200);
        EXPECT_NE(r.err.find(std::string(MaxShownBytes, 'x') + "..."), std::string::npos) << r.err.substr(0, 200);
    }
}

// "--from -" reads the standard input: an output that is the file it reads
// would replace the list while it is read, as "--from red.txt -o red.txt" would.
TEST(ApplyCommand, StandardInputListIsNotAnOutput) {
    OutputPath red;
    const std::string list = "i.ra+ --> O.la+\n";
    std::ofstream(red.path()) << list;
    for (const char* option : {"-o", "--dot", "--png"}) {
        const std::string command = "exec \"$0\" \"$1\" --effects --from - \"$2\" \"$3\" < \"$3\"";
        RunResult r = runProgram("/bin/sh", {"-c", command, Apply, Pipeline, option, red.path()});
        EXPECT_EQ(r.err, "\nError: cannot write " + red.path() + ": it is also the file of --from\n") << option;
        EXPECT_EQ(r.status, 2) << option;
        EXPECT_EQ(readFile(red.path()), list) << option;
    }
    // Nor can one standard input be the STG and the list.
    RunResult twice = runProgram("/bin/sh", {"-c", "exec \"$0\" - --effects --from - < \"$1\"", Apply, Pipeline});
    EXPECT_EQ(twice.err, "\nError: cannot read - twice: the STG and --from both name the standard input\n");
    EXPECT_EQ(twice.status, 2);
    EXPECT_EQ(twice.out, "");
    // A device or a pipe as the standard input is no file to lose.
    RunResult device = runProgram("/bin/sh", {"-c", "printf 'i.ra+ --> O.la+\\n' | \"$0\" \"$1\" --from - -o /dev/null",
                                              Apply, Pipeline});
    EXPECT_EQ(device.status, 0) << device.err;
}

// vexil writes nothing for a net without reductions: that list, empty or
// blank, gives a table without rows; no reduction at all stays an error.
TEST(ApplyCommand, EmptyListFromStandardInputIsAnEmptyTable) {
    auto piped = [](const std::string& input, std::vector<std::string> args) {
        std::vector<std::string> shell = {"-c", "printf '" + input + "' | exec \"$@\"", "sh", Apply, Pipeline};
        shell.insert(shell.end(), args.begin(), args.end());
        return runProgram("/bin/sh", shell);
    };
    const std::string Header = "reduction  states  after  conflict codes  after  concurrent pairs  removed  check\n";
    const struct {
        std::string input;
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {"", {"--effects", "--from", "-"}, Header},
        {"\\n  \\t\\n", {"--effects", "--from", "-"}, Header},
        {"", {"--effects", "--from", "-", "--sort", "states", "--max-states", "1"}, Header},
        {"", {"--effects", "--from", "-", "--format", "csv"},
         "reduction,states,states_after,conflict_codes,conflict_codes_after,concurrent_pairs,concurrent_pairs_removed,"
         "check\n"},
        {"", {"--effects", "--from", "-", "--format", "json"}, "{\n  \"reductions\": []\n}\n"},
    };
    for (const auto& c : cases) {
        RunResult r = piped(c.input, c.args);
        SCOPED_TRACE(c.args.back());
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.status, 0) << r.err;
    }
    // The list as vexil gives it for a net without reductions.
    const std::string Handshake = std::string(VEXIL_SOURCE_DIR) + "/examples/handshake.g";
    RunResult listed = runProgram("/bin/sh", {"-c", "\"$0\" -q \"$2\" | \"$1\" \"$2\" --effects --from -", VEXIL_BINARY,
                                              Apply, Handshake});
    EXPECT_EQ(listed.out, Header);
    EXPECT_EQ(listed.err, "");
    EXPECT_EQ(listed.status, 0);
    RunResult json = piped("", {"--effects", "--from", "-", "--format", "json", "--pairs", "3"});
    EXPECT_EQ(nlohmann::json::parse(json.out),
              nlohmann::json::parse(R"({"reductions": [], "pairs": {"among": 0, "conflicts": []}})"));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--effects"}, {"--from", "-"}, {"--from", "-", "--check"}}) {
        RunResult r = piped("", args);
        EXPECT_EQ(r.err, "\nError: no reduction given\n") << args[0];
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
    }
}

TEST(ApplyCommand, FailedCheckGivesStatusOneAndStillWritesTheNet) {
    // la+ comes after rr+: making rr+ wait for it stops the pipeline at once.
    RunResult r = runProgram(Apply, {Pipeline, "O.la+ --> O.rr+", "--check"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "O.la+ --> O.rr+: safe, new deadlock after i.lr+ (marked: <lr+,rr+> <ra-,rr+>), "
                     "O.rr+ never occurs (state graph, 2 states)\n");
    EXPECT_NE(r.out.find("la+ cr1\ncr1 rr+\n.marking"), std::string::npos) << r.out;
    RunResult bdds = runProgram(Apply, {Pipeline, "O.la+ --> O.rr+", "--check", "--max-states", "1"});
    EXPECT_EQ(bdds.status, 1);
    EXPECT_EQ(bdds.err, "O.la+ --> O.rr+: safe, new deadlock after i.lr+ (marked: <lr+,rr+> <ra-,rr+>), "
                        "O.rr+ never occurs (BDDs, 2 states)\n");
    EXPECT_EQ(bdds.out, r.out);
}

// The bound applies to each unfolding of --check: above it a reduced net is
// not checked and its line says why; the reduced STG is written all the same.
TEST(ApplyCommand, MaxEventsBoundsTheCheckedUnfoldings) {
    const std::vector<std::string> reductions = {"i.ra+ --> O.la+", "i.ra- --> O.la-"};
    std::vector<std::string> args = {Pipeline, "--check"};
    args.insert(args.end(), reductions.begin(), reductions.end());
    // The run without a limit is the reference for both cases. It must pass, or the comparisons
    // below would mean nothing.
    RunResult plain = runProgram(Apply, args);
    ASSERT_EQ(plain.status, 0) << plain.err;
    const std::string Limited = ": the prefix has more than 3 events, the limit given with --max-events\n";
    struct Case {
        std::vector<std::string> option;
        std::string err;
        int status;
    };
    // A limit that is not reached changes nothing. With 3 each of the three checks hits it, the
    // two single ones and the joint one, and a net that was not checked counts as not passed:
    // status 1.
    const Case cases[] = {
        {{"--max-events", "100000"}, plain.err, 0},
        {{"--max-events=3"}, reductions[0] + Limited + reductions[1] + Limited + "all 2 reductions" + Limited, 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> limited = args;
        // Position 1 is right after the net, so the option stands before --check and the
        // reductions.
        limited.insert(limited.begin() + 1, c.option.begin(), c.option.end());
        RunResult r = runProgram(Apply, limited);
        EXPECT_EQ(r.err, c.err) << c.option[0];
        EXPECT_EQ(r.status, c.status) << c.option[0];
        EXPECT_EQ(r.out, plain.out) << c.option[0];
    }
}

TEST(ApplyCommand, StarvationAndAnUndecidedCheckGiveStatusOne) {
    TempFile net(ChooserText);
    const struct {
        std::vector<std::string> args;
        int status;
        const char* line;
    } cases[] = {
        {{"i.r+ --> O.a+"}, 0,
         "i.r+ --> O.a+: safe, no new deadlock, O.a+ occurs, never starved (state graph, 14 states)\n"},
        {{"O.x- --> O.a-"}, 1, "O.x- --> O.a-: safe, no new deadlock, O.a- occurs, O.a- starves after i.d+ i.r+ O.y+ "
                               "(then i.d- i.d+ for ever) (state graph, 20 states)\n"},
        // Above the state limit the BDDs decide, as short a witness; above their node limit the prefix is left.
        {{"O.x- --> O.a-", "--max-states", "13"}, 1,
         "O.x- --> O.a-: safe, no new deadlock, O.a- occurs, O.a- starves after i.r+ i.d+ O.y+ "
         "(then i.d- i.d+ for ever) (BDDs, 20 states)\n"},
        {{"i.r+ --> O.a+", "--max-states", "13"}, 0,
         "i.r+ --> O.a+: safe, no new deadlock, O.a+ occurs, never starved (BDDs, 14 states)\n"},
        {{"i.r+ --> O.a+", "--max-states", "13", "--max-nodes", "40"}, 1,
         "i.r+ --> O.a+: safe, no new deadlock, O.a+ occurs, starvation not checked (the state graph has more than 13 "
         "states and needs more than 40 BDD nodes; deadlocks on the prefix)\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{net.path(), "--check", "-o", "/dev/null"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = runProgram(Apply, args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.line);
    }
}

TEST(ApplyCommand, EffectsOfEachReductionAsATable) {
    // A row that says fails does not change the status: --effects only reports, so the run gives 0
    // where --check would give 1.
    RunResult r = runProgram(Apply, {Pipeline, "--effects", "i.ra+ --> O.la+", "O.la+ --> O.rr+", "--format", "csv"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "reduction,states,states_after,conflict_codes,conflict_codes_after,concurrent_pairs,"
                     "concurrent_pairs_removed,check\n"
                     "i.ra+ --> O.la+,12,10,0,0,4,2,passes\n"
                     "O.la+ --> O.rr+,12,2,0,0,4,4,fails\n");
    // A signal that rises twice in a row has no initial value.
    TempFile net(".outputs a b\n.graph\na+ b+\nb+ a+/2\na+/2 b-\nb- a+\n.marking {<b-,a+>}\n.end\n");
    // In this cycle a rises at a+ and again at a+/2 and never falls, so neither 0 nor 1 fits as
    // its first value. No table is begun before the error.
    r = runProgram(Apply, {net.path(), "--effects", "O.b+ --> O.a+/2"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("the net is not consistent: no initial value of a fits every transition of it"),
              std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

// Above --max-states the figures come from BDDs: the same table, and a line
// that says so; the node limit is named when the BDDs outgrow it.
TEST(ApplyCommand, EffectsAboveTheStateLimitFromBdds) {
    std::vector<std::string> args{Pipeline, "--effects", "i.ra+ --> O.la+", "O.la+ --> O.rr+", "--format", "csv"};
    // The net has 12 states, so this run stays below the default limit and its table is the
    // reference for the run with BDDs.
    RunResult explicitRun = runProgram(Apply, args);
    // 12 states are more than 3, which forces the way through BDDs. The note about it goes to
    // standard error, so the table on standard output stays identical.
    args.insert(args.end(), {"--max-states", "3"});
    RunResult symbolic = runProgram(Apply, args);
    EXPECT_EQ(symbolic.status, 0) << symbolic.err;
    EXPECT_EQ(symbolic.out, explicitRun.out);
    EXPECT_NE(symbolic.err.find("the state graph has more than 3 states (--max-states): figures from BDDs"),
              std::string::npos) << symbolic.err;
    // args still holds --max-states 3, so this run also uses BDDs and meets the node limit. It
    // must end with an error and without a partial table.
    args.insert(args.end(), {"--max-nodes", "40"});
    RunResult small = runProgram(Apply, args);
    EXPECT_EQ(small.status, 2);
    EXPECT_EQ(small.out, "");
    EXPECT_NE(small.err.find("the state graph needs more than 40 BDD nodes (--max-nodes)"), std::string::npos)
        << small.err;
    RunResult bad = runProgram(Apply, {Pipeline, "--effects", "i.ra+ --> O.la+", "--max-nodes", "0"});
    EXPECT_EQ(bad.status, 2);
    // The text is matched only up to the lower bound, so the upper one can change without touching
    // this test.
    EXPECT_NE(bad.err.find("option --max-nodes needs a number of BDD nodes from 1 to"), std::string::npos) << bad.err;
}

// After r+, x and y rise concurrently; each may wait for the other, but not both.
const std::string ForkJoinText = ".inputs r\n.outputs x y\n.graph\nr+ x+ y+\nx+ r-\ny+ r-\nr- x- y-\nx- r+\ny- r+\n"
                                 ".marking {<x-,r+> <y-,r+>}\n.end\n";

TEST(ApplyCommand, EffectsFlagPairsThatWaitForEachOther) {
    TempFile net(ForkJoinText);
    // The net has 8 states: four while r is high, one for each combination of x and y, and four
    // while r is low. Making y+ wait for x+ removes the state with y up and x still down, which
    // gives 7, and one of the two concurrent pairs.
    std::vector<std::string> args{net.path(), "--effects", "O.x+ --> O.y+", "O.y+ --> O.x+", "O.x- --> O.y-",
                                  "--pairs", "3", "-j", "2"};
    RunResult r = runProgram(Apply, args);
    EXPECT_EQ(r.status, 0) << r.err;
    // The last column names the rows that a row cannot be combined with. Rows 1 and 2 make x+ and
    // y+ wait for each other; row 3 delays a falling edge and goes with both.
    EXPECT_EQ(r.out, "#  reduction      states  after  conflict codes  after  concurrent pairs  removed  check   not with\n"
                     "1  O.x+ --> O.y+       8      7               0      0                 2        1  passes  2\n"
                     "2  O.y+ --> O.x+       8      7               0      0                 2        1  passes  1\n"
                     "3  O.x- --> O.y-       8      7               0      0                 2        1  passes  none\n");
    args.push_back("--format");
    args.push_back("json");
    r = runProgram(Apply, args);
    EXPECT_EQ(r.status, 0) << r.err;
    nlohmann::json out = nlohmann::json::parse(r.out);
    // Comparing parsed JSON ignores layout and the order of keys. A conflict is listed once,
    // though the table shows it at both of its rows.
    EXPECT_EQ(out["pairs"]["conflicts"], nlohmann::json::parse(R"([{"rows": [1, 2], "reductions": ["O.x+ --> O.y+",
              "O.y+ --> O.x+"], "problem": "new deadlock", "decided": true}])"));
    // Only the top row: nothing to pair it with.
    r = runProgram(Apply, {net.path(), "--effects", "O.x+ --> O.y+", "O.y+ --> O.x+", "--pairs", "1"});
    // "none" means that the row was paired and no conflict was found, "-" that it lies below the
    // rows that --pairs covers.
    EXPECT_NE(r.out.find("1  O.x+ --> O.y+       8      7               0      0                 2        1  passes  none\n"
                         "2  O.y+ --> O.x+       8      7               0      0                 2        1  passes  -\n"),
              std::string::npos) << r.out;
    for (const char* bad : {"0", "x", "-1"}) {
        r = runProgram(Apply, {net.path(), "--effects", "O.x+ --> O.y+", "--pairs", bad});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("option --pairs needs a number of rows from 1 to"), std::string::npos) << r.err;
    }
    // Both spellings of the option are checked: one value is not a number, the other is above
    // 65535.
    for (const char* bad : {"-jx", "--jobs=70000"}) {
        r = runProgram(Apply, {net.path(), "--effects", "O.x+ --> O.y+", bad});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("needs a number of threads from 0 to 65535"), std::string::npos) << r.err;
    }
}

// Enough rows and states for several threads: the output is the same on one.
TEST(ApplyCommand, EffectsDoNotDependOnTheThreads) {
    std::string text = ".inputs r\n.outputs", graph, reductions;
    const int branches = 5;
    for (int i = 1; i <= branches; i++) text += " x" + std::to_string(i);
    text += "\n.graph\n";
    std::vector<std::string> args;
    for (int i = 1; i <= branches; i++) {
        std::string x = "x" + std::to_string(i);
        text += "r+ " + x + "+\n" + x + "+ r-\nr- " + x + "-\n" + x + "- r+\n";
        for (int j = 1; j <= branches; j++)
            if (j != i) args.push_back("O.x" + std::to_string(j) + "+ --> O." + x + "+");
    }
    text += ".marking {";
    for (int i = 1; i <= branches; i++) text += " <x" + std::to_string(i) + "-,r+>";
    TempFile net(text + " }\n.end\n");
    args.insert(args.begin(), {net.path(), "--effects", "--sort", "states", "--pairs", "20", "--format", "json"});
    args.push_back("-j");
    RunResult one = runProgram(Apply, [&] { auto a = args; a.push_back("1"); return a; }());
    RunResult four = runProgram(Apply, [&] { auto a = args; a.push_back("4"); return a; }());
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(four.out, one.out);
    EXPECT_NE(one.out.find("\"problem\": \"new deadlock\""), std::string::npos);  // x1+ and x2+ waiting for each other
    // On BDDs the rows run on worker processes: the same rows and messages as on one.
    args.insert(args.end() - 1, {"--max-states", "1"});
    one = runProgram(Apply, [&] { auto a = args; a.push_back("1"); return a; }());
    four = runProgram(Apply, [&] { auto a = args; a.push_back("4"); return a; }());
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(four.status, 0) << four.err;
    EXPECT_EQ(four.out, one.out);
    EXPECT_EQ(four.err, one.err);
    EXPECT_NE(one.out.find("\"row\": 20,"), std::string::npos) << one.out;
}

// --plot draws the rows in the table's order: the sequencer's front is
// rows 2 (one code left, 4 pairs removed) and 3 and 8 (two codes, 2 removed).
TEST(ApplyCommand, EffectsPlotDrawsTheRowsBesideTheTable) {
    const std::string sequencer = std::string(VEXIL_SOURCE_DIR) + "/examples/sequencer.g";
    TempFile list("i.xa- --> O.y+\ni.xa- --> O.y-\nO.y+ --> O.x-\ni.ya+ --> O.x-\nO.y- --> O.x-\n"
                  "i.ya- --> O.x-\nO.x- --> O.y+\nO.x- --> O.y-\n");
    OutputPath base;
    const std::string svg = base.path() + ".svg";
    RunResult plain = runProgram(Apply, {sequencer, "--effects", "--from", list.path()});
    RunResult r = runProgram(Apply, {sequencer, "--effects", "--from", list.path(), "--plot", svg});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, plain.out);  // the table is the same
    std::string picture = readFile(svg);
    std::remove(svg.c_str());
    EXPECT_NE(picture.find("<svg"), std::string::npos);
    EXPECT_NE(picture.find("<text>2</text>"), std::string::npos);
    EXPECT_NE(picture.find("<text>3,8</text>"), std::string::npos);
    // One file in two roles, and a picture that cannot be drawn: nothing written.
    r = runProgram(Apply, {sequencer, "--effects", "--from", list.path(), "-o", svg, "--plot", svg});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "\nError: cannot write " + svg + ": it is also the file of -o\n");
    r = runProgram("/usr/bin/env",
                   {"PATH=/nonexistent", Apply, sequencer, "--effects", "--from", list.path(), "--plot", svg});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "\nError: cannot run gnuplot (Debian package gnuplot-nox) to draw " + svg + "\n");
    EXPECT_FALSE(std::ifstream(svg).good());
}

// A control character in a prefix file's transition name is refused by
// number; a place so named gets a name of its own.
TEST(ApplyCommand, NetOfAPrefixFileWithControlCharacters) {
    PrefixBuilder b;
    b.places({"p\x1b[0m", "q"}).transitions({"O.a+", "O.a\x1b-"});
    b.initial("p\x1b[0m", {b.event("O.a+")});
    TempFile bad = b.write();
    RunResult r = runProgram(Apply, {"--net", bad.path()});
    EXPECT_EQ(r.err, std::string("\nError: ") + bad.path() +
                         ": transition 2 has control character 0x1b in its name: names are printable text\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    PrefixBuilder places;
    places.places({"p\x1b[0m", "q"}).transitions({"O.a+", "O.a-"});
    uint32_t up = places.event("O.a+"), down = places.event("O.a-");
    places.initial("p\x1b[0m", {up});
    places.condition("q", up, {down});
    TempFile named = places.write();
    r = runProgram(Apply, {"--net", named.path()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("p1 a+"), std::string::npos) << r.out;
}

TEST(ApplyCommand, NetOfAPrefixFile) {
    OutputPath out;
    RunResult r = runProgram(Apply, {"--net", std::string(VEXIL_SOURCE_DIR) + "/examples/pipeline.mci", "-o", out.path()});
    EXPECT_EQ(r.status, 0) << r.err;
    // The names must match those of pipeline.g, so the two example files have to be changed
    // together. Sets are used because the order in the written net may differ; arcs are not
    // compared here.
    StgNet a = netOf(out.contents()), b = netOf(readFile(Pipeline));
    EXPECT_EQ(std::set<std::string>(a.places.begin(), a.places.end()),
              std::set<std::string>(b.places.begin(), b.places.end()));
    EXPECT_EQ(std::set<std::string>(a.transitions.begin(), a.transitions.end()),
              std::set<std::string>(b.transitions.begin(), b.transitions.end()));
}

}  // namespace

// A row that runs out of BDD nodes leaves nothing behind: every later row of
// the process reads as it does alone, whatever the threads. The node limits
// make some rows of the sequencer undecided and others pass.
TEST(ApplyCommand, RowsAfterANodeOverflowReadAsAlone) {
    const std::string sequencer = std::string(VEXIL_SOURCE_DIR) + "/examples/sequencer.g";
    const std::vector<std::string> reductions{"O.y+ --> O.x-",  "i.ya+ --> O.x-", "O.y- --> O.x-",  "i.ya- --> O.x-",
                                              "O.x- --> O.y+",  "i.xa- --> O.y+", "O.x- --> O.y-",  "i.xa- --> O.y-"};
    for (const char* nodes : {"300", "320"}) {
        std::vector<std::string> alone;
        for (const std::string& r : reductions) {
            RunResult one = runProgram(Apply, {sequencer, "--effects", "--format", "csv", "--max-states", "1",
                                               "--max-nodes", nodes, "-j", "1", r});
            ASSERT_EQ(one.status, 0) << one.err;
            alone.push_back(one.out.substr(one.out.find('\n') + 1));
        }
        for (const char* jobs : {"1", "3"}) {
            std::vector<std::string> args{sequencer, "--effects", "--format", "csv", "--max-states", "1",
                                          "--max-nodes", nodes, "-j", jobs};
            args.insert(args.end(), reductions.begin(), reductions.end());
            RunResult all = runProgram(Apply, args);
            ASSERT_EQ(all.status, 0) << all.err;
            std::string expected = all.out.substr(0, all.out.find('\n') + 1);
            for (const std::string& row : alone) expected += row;
            EXPECT_EQ(all.out, expected) << nodes << " nodes, -j " << jobs;
        }
    }
    // The checks of --check share one engine too: each line is the same whatever was checked before it.
    auto checkLines = [&](std::vector<std::string> order) {
        std::vector<std::string> args{sequencer, "--check", "-o", "/dev/null", "--max-states", "1", "--max-nodes", "340"};
        args.insert(args.end(), order.begin(), order.end());
        std::istringstream lines(runProgram(Apply, args).err);
        std::map<std::string, std::string> byReduction;
        for (std::string line; std::getline(lines, line);) byReduction[line.substr(0, line.find(':'))] = line;
        EXPECT_EQ(byReduction.erase("all 8 reductions"), 1u);  // its list follows the order given
        return byReduction;
    };
    std::vector<std::string> reversed(reductions.rbegin(), reductions.rend());
    std::map<std::string, std::string> forward = checkLines(reductions);
    EXPECT_EQ(forward, checkLines(reversed));
    EXPECT_EQ(forward.size(), reductions.size());
    EXPECT_NE(runProgram(Apply, {sequencer, "--effects", "--max-states", "1", "--max-nodes", "300", "-j", "1",
                                 "i.ya+ --> O.x-"}).out.find("undecided"), std::string::npos);
    // The engine has a floor: the smallest limits are too small for the net, and say so.
    for (const char* nodes : {"1", "5", "12"}) {
        RunResult r = runProgram(Apply, {sequencer, "--effects", "--max-states", "1", "--max-nodes", nodes,
                                         "i.ya+ --> O.x-"});
        EXPECT_EQ(r.status, 2) << nodes;
        EXPECT_NE(r.err.find(std::string("needs more than ") + nodes + " BDD nodes"), std::string::npos) << r.err;
    }
}

// --goal on the command line: the steps on the standard output, the reduced
// STG in -o, JSON that holds the result, and its option errors.
TEST(ApplyCommand, GoalSearchPrintsItsStepsAndWritesTheReducedNet) {
    const std::string interlock = std::string(VEXIL_SOURCE_DIR) + "/examples/interlock.g";
    OutputPath out;
    RunResult r = runProgram(Apply, {interlock, "--goal", "conflicts", "-o", out.path(), "-j", "2"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "reduction      states  after  conflict codes  after  concurrent pairs  removed  check\n"
                     "O.a- --> O.b+      12     10               4      2                10        1  passes\n"
                     "O.b+ --> O.a+      12      8               4      0                10        2  passes\n"
                     "2 reductions together: 12 states -> 8, 4 codes in conflict -> 0, 2 of 10 concurrent pairs "
                     "removed\n");
    // The net written checks as the search says.
    RunResult check = runProgram(Apply, {interlock, "--check", "-o", "/dev/null", "O.a- --> O.b+", "O.b+ --> O.a+"});
    EXPECT_EQ(check.status, 0) << check.err;
    StgNet reduced = netOf(out.contents());
    EXPECT_EQ(reduced.places.size(), netOf(readFile(interlock)).places.size() + 2);
    r = runProgram(Apply, {interlock, "--goal", "conflicts", "--format", "json"});
    nlohmann::json json = nlohmann::json::parse(r.out);
    EXPECT_EQ(json["goal"], "conflicts");
    EXPECT_EQ(json["steps"].size(), 2u);
    EXPECT_EQ(json["result"]["conflict_codes_after"], 0);
    EXPECT_EQ(json["result"]["reductions"], nlohmann::json::parse(R"(["O.a- --> O.b+", "O.b+ --> O.a+"])"));
    EXPECT_FALSE(json.contains("remaining"));
    // Neither the answer nor the sets checked depend on the threads.
    const std::string sequencer = std::string(VEXIL_SOURCE_DIR) + "/examples/sequencer.g";
    RunResult one = runProgram(Apply, {sequencer, "--goal", "conflicts", "--format", "json", "-j", "1"});
    RunResult three = runProgram(Apply, {sequencer, "--goal", "conflicts", "--format", "json", "-j", "3"});
    EXPECT_EQ(one.out, three.out);
    EXPECT_EQ(one.err, three.err);
    // With one candidate given, the search is bound to it.
    r = runProgram(Apply, {interlock, "--goal", "conflicts", "--format", "csv", "O.b+ --> O.a+"});
    EXPECT_EQ(r.out, "reduction,states,states_after,conflict_codes,conflict_codes_after,concurrent_pairs,"
                     "concurrent_pairs_removed,check\nO.b+ --> O.a+,12,10,4,2,10,1,passes\n");
    const std::pair<std::vector<std::string>, const char*> bad[] = {
        {{"--goal", "speed"}, "option --goal needs conflicts or states"},
        {{"--goal", "states", "--beam", "0"}, "option --beam needs a number of sets from 1 to 100000"},
        {{"--goal", "states", "--max-reductions", "65"}, "option --max-reductions needs a number of reductions from 1 to 64"},
    };
    for (const auto& c : bad) {
        std::vector<std::string> args{interlock};
        args.insert(args.end(), c.first.begin(), c.first.end());
        r = runProgram(Apply, args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.second), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// --together: one more row for all the reductions applied at once, the same
// from the state graph and from BDDs, and with --pairs the figures of each
// pair that can be applied together, those of its own --together row.
TEST(ApplyCommand, EffectsTogetherGivesTheFiguresOfSetsAndPairs) {
    const std::string interlock = std::string(VEXIL_SOURCE_DIR) + "/examples/interlock.g";
    std::vector<std::string> args{interlock, "--effects", "O.a- --> O.b+", "O.b+ --> O.a+", "--together",
                                  "--format", "csv"};
    RunResult r = runProgram(Apply, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nall 2 together,12,8,4,0,10,2,passes\n"), std::string::npos) << r.out;
    args.insert(args.end(), {"--max-states", "1"});
    EXPECT_EQ(runProgram(Apply, args).out, r.out);

    const std::string sequencer = std::string(VEXIL_SOURCE_DIR) + "/examples/sequencer.g";
    TempFile list("O.y+ --> O.x-\ni.ya+ --> O.x-\nO.x- --> O.y-\ni.xa- --> O.y-\n");
    r = runProgram(Apply, {sequencer, "--effects", "--from", list.path(), "--pairs", "4", "--together",
                           "--format", "json"});
    EXPECT_EQ(r.status, 0) << r.err;
    nlohmann::json json = nlohmann::json::parse(r.out);
    EXPECT_EQ(json["reductions"].size(), 5u);
    EXPECT_EQ(json["reductions"][4]["reduction"], "all 4 together");
    const nlohmann::json& compatible = json["pairs"]["compatible"];
    EXPECT_EQ(compatible.size() + json["pairs"]["conflicts"].size(), 6u);  // every pair of the four is one or the other
    for (const nlohmann::json& pair : compatible) {
        const std::string first = pair["reductions"][0].get<std::string>(), second = pair["reductions"][1].get<std::string>();
        RunResult two = runProgram(Apply, {sequencer, "--effects", first, second, "--together", "--format", "json"});
        const nlohmann::json all = nlohmann::json::parse(two.out)["reductions"][2];
        EXPECT_EQ(all["check"], "passes");
        for (const char* key : {"states_after", "conflict_codes_after", "concurrent_pairs_removed"})
            EXPECT_EQ(pair[key], all[key]) << key << " of " << pair["reductions"];
    }
}
