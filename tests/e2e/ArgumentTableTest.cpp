/*
 * Each table row pairs a program and its argument vector with the expected standard output, error
 * stream and exit status, and runCases starts one process per row and compares all three for
 * equality. The expected texts are string constants built once at namespace scope, and the tests
 * put the longer error texts together from them with small helpers. Three tests hold handwritten
 * tables, one per program; the last generates its rows by crossing the numeric options with values
 * they refuse and one they accept. Rows share no state and run in table order, so a new row can go
 * anywhere. A change to a usage text, a message or a statistics line in one of the programs has to
 * be repeated in the constants.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrefixFixture.h"

// The command lines of the three programs, argument vector to standard
// output, error stream and status: the usage and help texts byte for byte,
// every usage error, and the forms that run. The examples are given by
// relative paths, so the programs run in the examples folder.

namespace {

// Where runCases changes to before it starts a program. It travels as a shell argument, not as
// part of the script text, so a source path with spaces or quotes in it still works.
const std::string Examples = std::string(VEXIL_SOURCE_DIR) + "/examples";

// Expected only for the empty argument vector, where it comes on standard output with status 2 and
// nothing on the error stream. The other vexil usage errors are expected to show VexilHelp on the
// error stream instead.
const std::string VexilUsage =
    "\nvexil - generator of valid concurrency reductions\n\nUsage:\n\tvexil prefix.mci\n\n"
    "The list of valid concurrency reductions is printed to the standard output.\n";

// The help starts on the first line; the bare usage above keeps its empty one.
const std::string VexilHelp =
    "vexil - generator of valid concurrency reductions\n\nUsage:\n\tvexil [options] prefix.mci\n"
    "\tvexil [options] net.g\n\n"
    "The list of valid concurrency reductions is printed to the standard output.\n"
    "A path ending in .g is read as an STG and unfolded first, as vexil-unfold does;\n"
    "- reads the standard input.\n\n"
    "Options:\n"
    "\t-h, --help\tprint this text and exit\n"
    "\t--version\tprint the version and exit\n"
    "\t-q, --quiet\tno statistics lines on the error stream; errors and warnings still print\n"
    "\t--stg\t\tread the path as an STG in the .g format, whatever its name\n"
    "\t-j N, --jobs N\tsearch with N threads; 0, the default, is one per CPU it may run on\n"
    "\t--delay NAME\tlist only the reductions that delay transition NAME, named as printed\n"
    "\t\t\t(O.c+, O.c+/2); may be given again for more transitions. An unknown\n"
    "\t\t\tname is an error, a transition that is never delayed a warning\n"
    "\t--signals\tlist only the reductions that delay signal transitions, not dummies;\n"
    "\t\t\twith --delay, only the named signal transitions\n"
    "\t--max-events N\tfor a .g input, stop with an error when the prefix would exceed N events\n"
    "\t--\t\tend of the options: the next argument is the path, even if it starts with -\n"
    "\nOutput: one valid reduction per line, by delayed transition, set size, members:\n"
    "\t{i.a+,O.b-} --> O.c+\tO.c+ waits for an occurrence of i.a+ or of O.b-\n"
    "\ti.a+ -1-> O.c+\t\tthe same, the implied place starting with one token\n"
    "Names carry their type: O. output, I. internal, i. input, d. dummy; /2 is an\n"
    "instance. Warnings, errors and statistics (relation size, one line per searched\n"
    "transition, the number of reductions; -q leaves them out) go to the error stream.\n"
    "\nExit status: 0 listed; 1 listed after warnings; 2 usage error, bad input, an\n"
    "error of the run, or output that cannot be written.\n";

// One text serves three situations: help on standard output with status 0, a wrong number of paths
// on standard output with status 2, and a bad option on the error stream below its error line. It
// starts with an empty line of its own, which is why the Unfold test joins it to an error without
// adding one.
const std::string UnfoldUsage =
    "\nvexil-unfold - complete prefix of the unfolding of an STG\n\nUsage:\n\tvexil-unfold net.g prefix.mci\n\n"
    "Reads a safe STG in the .g format (- for the standard input), whatever the\n"
    "file's name, and writes the finite complete prefix of its unfolding as a prefix\n"
    "file for vexil. The prefix's size goes to the error stream.\n\n"
    "Options:\n"
    "\t--max-events N\tstop with an error when the prefix would exceed N events\n"
    "\t-h, --help\tprint this text and exit\n"
    "\t--version\tprint the version and exit\n"
    "\t--\t\tend of the options: every later argument is a path\n\n"
    "Exit status: 0 written, with or without warnings; 2 usage error, bad input, an\n"
    "unsafe net, or an output that cannot be written (then no file is written).\n";

// Printed on standard output, with status 2 for an empty argument vector and 0 for the help
// options. Usage errors of vexil-apply never carry it, so its rows expect the error line alone.
// The defaults and limits quoted in the prose are compared as text only; the accepted ranges are
// tested by the rows for the single options.
const std::string ApplyUsage =
    "\nvexil-apply - apply concurrency reductions to an STG\n\nUsage:\n"
    "\tvexil-apply net.g [REDUCTION ...] [--from FILE] [-o reduced.g]\n"
    "\t            [--check [--max-states N] [--max-nodes N] [--max-events N]]\n"
    "\t            [--dot FILE] [--png FILE]\n"
    "\tvexil-apply net.g --effects [REDUCTION ...] [--from FILE] [--format table|csv|json]\n"
    "\t            [--sort states|conflicts|concurrency] [--pairs K] [--explain] [--together] [-j N]\n"
    "\t            [--max-states N] [--max-nodes N] [-o FILE] [--stable] [--plot FILE.png|FILE.svg]\n"
    "\tvexil-apply net.g --goal conflicts|states [REDUCTION ...] [--from FILE] [--beam W]\n"
    "\t            [--max-reductions K] [--format table|csv|json] [-j N] [--max-states N]\n"
    "\t            [--stable] [-o reduced.g] [--dot FILE] [--png FILE] [--plot FILE.png|FILE.svg]\n"
    "\tvexil-apply --net prefix.mci [-o net.g]\n"
    "\tvexil-apply --help | --version\n\n"
    "Adds to the STG one place per reduction, given in the form vexil prints it\n"
    "('{i.a+,O.b-} --> O.c+', 'i.a+ -1-> O.c+'), as arguments or one per line from\n"
    "FILE (- for the standard input), and writes the reduced STG in the .g format.\n"
    "--check unfolds the reduced STG and checks, per reduction and for all of them,\n"
    "that it is safe, has no deadlock the original does not have, and that every\n"
    "delayed transition still occurs and is never starved (status 1 when a check\n"
    "fails). Deadlocks and starvation are decided on the state graphs of the two\n"
    "nets, up to N states (--max-states, default 1000000), above it on BDDs up to\n"
    "N nodes (--max-nodes); above that deadlocks are looked for on the prefix and\n"
    "starvation is not checked, which fails the check. --dot writes the\n"
    "reduced STG as a Graphviz graph, --png renders it with dot. --effects writes,\n"
    "instead of the reduced STG, one row per reduction: reachable states, signal\n"
    "codes in conflict (states with one code that enable different non-input\n"
    "signals) and concurrent transition pairs, before and after, and its check;\n"
    "--pairs K also checks every two of the first K rows that pass together and\n"
    "names the rows each cannot be applied with. --stable counts only the states in\n"
    "which no dummy is enabled; --plot draws the rows, codes in conflict after\n"
    "against pairs removed, with gnuplot. --explain adds, for each code in\n"
    "conflict before and after, two shortest firing sequences to states with that\n"
    "code that enable different signals; --together adds a row of all the\n"
    "reductions applied together and, with --pairs, the figures of each pair that\n"
    "can be. -j N evaluates the rows on N threads\n"
    "(0, the default: one per hardware thread); the output does not depend on it.\n"
    "Above --max-states the rows come from BDDs on -j processes, up to N nodes\n"
    "(--max-nodes, default 20000000).\n"
    "--goal searches for the set of reductions that, applied together, leaves\n"
    "the fewest codes in conflict (conflicts) or states (states), then removes the\n"
    "fewest concurrent pairs: sets grow one reduction a step, from the reductions\n"
    "given or else those vexil lists for the net reduced so far, the best W of each\n"
    "size that pass --check are kept (--beam, default 32), up to K reductions\n"
    "(--max-reductions, default 4). It prints the steps, writes the reduced STG to\n"
    "-o and draws it with --dot and --png; --plot draws the sets it checked and\n"
    "its steps as a path.\n"
    "--net writes the net of a prefix file (places, transitions, arcs, initial\n"
    "marking) as .g. --max-events N bounds the unfoldings of --check: a reduced STG\n"
    "whose prefix would exceed N events is not checked, and its check fails.\n\n"
    "The reduced STG goes to the standard output or to -o; the --check lines and\n"
    "the errors go to the error stream. Exit status: 0 written (and checked); 1\n"
    "written, a check failed; 2 usage error, bad input or reduction, or an output\n"
    "that cannot be written.\n";

// Begins with a space so that a row can put the program's name in front: "vexil" + Version is the
// name, a space, the version and a newline.
const std::string Version = std::string(" ") + VEXIL_VERSION + "\n";

// The plain run of vexil on the pipeline stage's prefix.
const std::string Listed = "i.ra+ --> O.la+\ni.ra- --> O.la-\n";
// Has a newline at both ends, so two copies in a row are separated by an empty line, and the first
// copy also ends the relation line it is appended to. Dropping either newline would break the
// comparison of Statistics.
const std::string Tree = "\n XOR set tree: nodes=1, optimised/non-optimised weight=0/0=0.00\n";
// Four copies of Tree, one per searched transition. The text ends without a newline after the
// count, as the program prints it. The rows with -j 1, 2, 3 and 0 and with either enumerator
// expect this same string, so neither the number of threads nor the enumerator may change a figure
// or the order of the lines.
const std::string Statistics =
    "\nConcurrency relation: |V|=8 |E|=4" + Tree + Tree + Tree + Tree + "\nNumber of valid concurrency reductions: 2";
// The size line of a successful unfolding. Its 4 events explain the bounds used with handshake.g:
// --max-events 1 must fail, while 5 and 1000 leave the run as it is without a bound.
const std::string HandshakeSize = "\nPrefix: 5 conditions, 4 events, 1 cut-offs\n";
// The line of --check for the first pipeline reduction, expected on the error stream. Its 10
// states are the same figure as the states_after column of the Csv row in the Apply test, so a
// change to the example or to the state count touches both.
const std::string Checked = "i.ra+ --> O.la+: safe, no new deadlock, O.la+ occurs, never starved (state graph, 10 states)\n";

// Puts a message into the frame the three programs share: error("unknown option -x") is an empty
// line, then "Error: unknown option -x" and a newline. Since the frame is complete at both ends,
// two calls can simply be concatenated when a run reports two errors.
std::string error(const std::string& line) { return "\nError: " + line + "\n"; }

// The enumerators are used as subscripts into the binaries array of runCases, so their order must
// match that array. The enum is unscoped because the subscript relies on the implicit conversion
// to an integer.
enum Program { Vexil, Unfold, Apply };

// An aggregate, so that the tables can be written as braced rows; the order of the members is the
// order of the values in every row, and a member added in the middle would shift them.
struct Case {
    Program program;
    // The arguments after the program name, one element per argument. A reduction such as "i.ra+
    // --> O.la+" is a single element although it contains spaces.
    std::vector<std::string> args;
    std::string out, err;
    int status;
};

// The checks are EXPECT rather than ASSERT, so a row that fails does not stop the rows after it
// and one run shows every mismatch of a table.
void runCases(const std::vector<Case>& cases) {
    // Indexed by Program, in the order Vexil, Unfold, Apply. The programs are started after the
    // change of folder, so a relative path here would be looked up from the examples folder.
    const char* const binaries[] = {VEXIL_BINARY, VEXIL_UNFOLD_BINARY, VEXIL_APPLY_BINARY};
    for (const Case& c : cases) {
        // The programs run in the examples folder, through a shell that changes to it.
        std::vector<std::string> args = {"-c", "cd \"$0\" && exec \"$@\"", Examples, binaries[c.program]};
        // For sh -c the word after the script becomes $0 and the rest become "$@": the folder goes
        // to cd, the binary and the row's arguments to exec. The quoted "$@" hands each argument
        // on unsplit, which the rows with an empty value or with spaces depend on.
        args.insert(args.end(), c.args.begin(), c.args.end());
        // Because of exec the program replaces the shell, so the status and both streams are its
        // own. If the cd fails, && keeps the program from starting and the row fails on the
        // shell's message and status.
        RunResult r = runProgram("/bin/sh", args);
        // The command line for the failure message, each argument in quotes so that an empty one
        // or one with a leading space can be seen. {"-j", ""} is shown as '-j' ''.
        std::string shown;
        for (const std::string& a : c.args) shown += " '" + a + "'";
        // The trace belongs to the loop body, so it is attached to failures of the three
        // comparisons below and is gone before the next row. Without it a failure would not tell
        // which row of the table it came from.
        SCOPED_TRACE(std::string(c.program == Vexil ? "vexil" : c.program == Unfold ? "vexil-unfold" : "vexil-apply") +
                     shown);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
    }
}

// Options of vexil are read up to the path and the rest is ignored, so {P, "more", "args"} is a
// plain run. A bad option before the path is an error even next to --help or --version, so those
// two take effect only once the options have been read.
TEST(ArgumentTable, Vexil) {
    // Names relative to the examples folder. Messages quote the path as it was given, as in
    // "pipeline.g: the prefix has more than 1 events", so the expected texts stay the same
    // wherever the sources are.
    const std::string P = "pipeline.mci", G = "pipeline.g";
    // For mistakes in the command line, which are followed by the help. The extra newline makes
    // the empty line between the two, since VexilHelp starts with text. Errors of the run itself,
    // such as a file that cannot be opened, an unknown --delay name or an exceeded bound, are
    // expected through error() alone.
    auto usage = [](const std::string& line) { return error(line) + "\n" + VexilHelp; };
    // An option that needs a value takes the next argument whatever it looks like: {"--delay", P}
    // uses the path as the name and then has no input file, while {"-j", P} fails because the path
    // is not a number. The first problem from the left is reported, so "-j x -y" complains about
    // -j and "-y -j x" about -y. The bound of 1 event passes with the prefix file and fails with
    // the .g file, which has to be unfolded.
    runCases({
        {Vexil, {}, VexilUsage, "", 2},
        {Vexil, {P}, Listed, Statistics, 0},
        {Vexil, {P, "more", "args"}, Listed, Statistics, 0},
        {Vexil, {P, "x.mci"}, Listed, Statistics, 0},
        {Vexil, {"--", P}, Listed, Statistics, 0},
        {Vexil, {"--", P, "-x"}, Listed, Statistics, 0},
        {Vexil, {"-j", "2", P}, Listed, Statistics, 0},
        {Vexil, {"-j3", P}, Listed, Statistics, 0},
        {Vexil, {"--jobs=0", P}, Listed, Statistics, 0},
        {Vexil, {"--jobs", "1", "--", P}, Listed, Statistics, 0},
        {Vexil, {"--max-events", "1", P}, Listed, Statistics, 0},
        {Vexil, {"--max-events=1", P}, Listed, Statistics, 0},
        {Vexil, {"--enumerator=sat", P}, Listed, Statistics, 0},
        {Vexil, {"--enumerator=backtrack", P}, Listed, Statistics, 0},
        {Vexil, {"-q", P}, Listed, "", 0},
        {Vexil, {"--quiet", "-j", "1", P}, Listed, "", 0},
        {Vexil, {"-q", "--stg", G}, Listed, "", 0},
        {Vexil, {"-q", G}, Listed, "", 0},
        {Vexil, {"-q", "--delay", "O.la+", P}, "i.ra+ --> O.la+\n", "", 0},
        {Vexil, {"-q", "--delay=O.la-", "--delay", "O.la+", P}, Listed, "", 0},
        {Vexil, {"-q", "--signals", P}, Listed, "", 0},
        {Vexil, {"-q", "--signals", "--delay", "O.la-", G}, "i.ra- --> O.la-\n", "", 0},
        {Vexil, {"--signals=1", P}, "", usage("unknown option --signals=1"), 2},
        {Vexil, {"-q", "--delay", "la+", P}, "", error("--delay la+: no transition has this name (did you mean O.la+?)"), 2},
        {Vexil, {"--max-events", "1", G}, "",
         error("pipeline.g: the prefix has more than 1 events, the limit given with --max-events"), 2},
        {Vexil, {"-"}, "", error("incorrect syntax of -"), 2},
        {Vexil, {"-q", "/nonexistent.mci"}, "", error("cannot open /nonexistent.mci for input"), 2},
        {Vexil, {"-q", "--", "-missing.mci", "-x"}, "", error("cannot open -missing.mci for input"), 2},
        // Help and version: whatever else the options say, but not after a bad one.
        {Vexil, {"-h"}, VexilHelp, "", 0},
        {Vexil, {"--help"}, VexilHelp, "", 0},
        {Vexil, {"--help", P}, VexilHelp, "", 0},
        {Vexil, {"-q", "-j", "2", "-h"}, VexilHelp, "", 0},
        {Vexil, {"--version", "--help"}, VexilHelp, "", 0},
        {Vexil, {"--version"}, "vexil" + Version, "", 0},
        {Vexil, {"--version", P}, "vexil" + Version, "", 0},
        {Vexil, {"--version", "--delay", "x"}, "vexil" + Version, "", 0},
        // Usage errors: the first problem, then the help on the error stream.
        {Vexil, {"-x", P}, "", usage("unknown option -x"), 2},
        {Vexil, {"--Quiet", P}, "", usage("unknown option --Quiet"), 2},
        {Vexil, {"-qj2", P}, "", usage("unknown option -qj2"), 2},
        {Vexil, {"--quiet=1", P}, "", usage("unknown option --quiet=1"), 2},
        {Vexil, {"--stg=yes", P}, "", usage("unknown option --stg=yes"), 2},
        {Vexil, {"--help", "--bogus"}, "", usage("unknown option --bogus"), 2},
        {Vexil, {"--version", "-x"}, "", usage("unknown option -x"), 2},
        {Vexil, {"--enumerator=minisat", P}, "", usage("unknown option --enumerator=minisat"), 2},
        {Vexil, {"--enumerator", "sat", P}, "", usage("unknown option --enumerator"), 2},
        {Vexil, {"--Delay", "O.la+", P}, "", usage("unknown option --Delay"), 2},
        {Vexil, {"--delayed=O.la+", P}, "", usage("unknown option --delayed=O.la+"), 2},
        {Vexil, {"-j", P}, "", usage("option -j needs a number of threads from 0 to 65535"), 2},
        {Vexil, {"-j"}, "", usage("option -j needs a number of threads from 0 to 65535"), 2},
        {Vexil, {"--jobs"}, "", usage("option --jobs needs a number of threads from 0 to 65535"), 2},
        {Vexil, {"--jobs", "-1", P}, "", usage("option --jobs needs a number of threads from 0 to 65535"), 2},
        {Vexil, {"--jobs", "+1", P}, "", usage("option --jobs needs a number of threads from 0 to 65535"), 2},
        {Vexil, {"-j2x", P}, "", usage("option -j2x needs a number of threads from 0 to 65535"), 2},
        {Vexil, {"-jobs", P}, "", usage("option -jobs needs a number of threads from 0 to 65535"), 2},
        {Vexil, {"--jobs=", P}, "", usage("option --jobs= needs a number of threads from 0 to 65535"), 2},
        {Vexil, {"-j", "99999999999999999999", P}, "", usage("option -j needs a number of threads from 0 to 65535"), 2},
        {Vexil, {"-j", "65536", P}, "", usage("option -j needs a number of threads from 0 to 65535"), 2},
        {Vexil, {"-j", "x", "-y", P}, "", usage("option -j needs a number of threads from 0 to 65535"), 2},
        {Vexil, {"-y", "-j", "x", P}, "", usage("unknown option -y"), 2},
        {Vexil, {"--delay"}, "", usage("option --delay needs a transition name"), 2},
        {Vexil, {"--delay", P}, "", usage("no input file"), 2},
        {Vexil, {"--delay", "-q"}, "", usage("no input file"), 2},
        {Vexil, {"--max-events", "0", P}, "", usage("option --max-events needs a whole number of at least 1, not 0"), 2},
        {Vexil, {"--max-events=-3", P}, "", usage("option --max-events needs a whole number of at least 1, not -3"), 2},
        {Vexil, {"--max-events=", P}, "", usage("option --max-events needs a whole number of at least 1, not "), 2},
        {Vexil, {"--max-events", "99999999999999999999999", P}, "",
         usage("option --max-events needs a whole number of at least 1, not 99999999999999999999999"), 2},
        {Vexil, {"--max-events"}, "", usage("option --max-events needs a number of events"), 2},
        {Vexil, {"-q"}, "", usage("no input file"), 2},
        {Vexil, {"--"}, "", usage("no input file"), 2},
        {Vexil, {"-j", "1", "--stg"}, "", usage("no input file"), 2},
    });
}

// Exactly two paths are required, and options may stand before, between or after them. A wrong
// number of paths gives the usage without an error line, whereas a bad option gives an error line
// first.
TEST(ArgumentTable, Unfold) {
    // With /dev/null as the output path the successful rows can write a prefix without leaving a
    // file in the examples folder.
    const std::string H = "handshake.g", Out = "/dev/null";
    // No newline is added between the two parts, unlike in the vexil test, because UnfoldUsage
    // already starts with an empty line.
    auto usage = [](const std::string& line) { return error(line) + UnfoldUsage; };
    // All arguments are read before help or version is acted on, so {"-h", "-x"} is an error, and
    // help wins over version when both are given. After "--" an option counts as a path: {"--", H,
    // "-h", "extra"} has three paths and gets the usage with status 2, not the help. "--max-events
    // --help" takes "--help" as the value and refuses it.
    runCases({
        {Unfold, {}, UnfoldUsage, "", 2},
        {Unfold, {H}, UnfoldUsage, "", 2},
        {Unfold, {H, Out, "extra"}, UnfoldUsage, "", 2},
        {Unfold, {"--", H, "-h", "extra"}, UnfoldUsage, "", 2},
        {Unfold, {H, Out}, "", HandshakeSize, 0},
        {Unfold, {"--", H, Out}, "", HandshakeSize, 0},
        {Unfold, {"--max-events", "1000", H, Out}, "", HandshakeSize, 0},
        {Unfold, {H, "--max-events=1000", Out}, "", HandshakeSize, 0},
        {Unfold, {H, Out, "--max-events", "1000"}, "", HandshakeSize, 0},
        {Unfold, {"--max-events", "1", H, Out}, "",
         error("handshake.g: the prefix has more than 1 events, the limit given with --max-events"), 2},
        {Unfold, {"--", "-x", Out}, "", error("cannot open -x for input"), 2},
        {Unfold, {"-h"}, UnfoldUsage, "", 0},
        {Unfold, {"--help"}, UnfoldUsage, "", 0},
        {Unfold, {H, "--help", Out}, UnfoldUsage, "", 0},
        {Unfold, {"--version", "-h"}, UnfoldUsage, "", 0},
        {Unfold, {"--version"}, "vexil-unfold" + Version, "", 0},
        {Unfold, {H, "--version"}, "vexil-unfold" + Version, "", 0},
        {Unfold, {"-x", H, Out}, "", usage("unknown option -x"), 2},
        {Unfold, {"--help", H, Out, "-x"}, "", usage("unknown option -x"), 2},
        {Unfold, {"-h", "-x"}, "", usage("unknown option -x"), 2},
        {Unfold, {H, Out, "--verbose"}, "", usage("unknown option --verbose"), 2},
        {Unfold, {"--help=1"}, "", usage("unknown option --help=1"), 2},
        {Unfold, {"-j", "2", H, Out}, "", usage("unknown option -j"), 2},
        {Unfold, {H, Out, "--max-events"}, "", usage("option --max-events needs a number of events"), 2},
        {Unfold, {"--max-events", "--help"}, "",
         usage("option --max-events needs a whole number of at least 1, not --help"), 2},
        {Unfold, {"--max-events", "ten", H, Out}, "",
         usage("option --max-events needs a whole number of at least 1, not ten"), 2},
        {Unfold, {"--max-events=0", H, Out}, "", usage("option --max-events needs a whole number of at least 1, not 0"),
         2},
        {Unfold, {"--max-events", "-5", H, Out}, "",
         usage("option --max-events needs a whole number of at least 1, not -5"), 2},
        {Unfold, {"--max-events", "99999999999999999999999", H, Out}, "",
         usage("option --max-events needs a whole number of at least 1, not 99999999999999999999999"), 2},
    });
}

// vexil-apply acts on its arguments from left to right and stops at the first help, version or
// error. {"--help", "--bogus"} therefore prints the help, while {G, "--bogus", "--help"} reports
// the unknown option; in the other two programs the bad option wins in either order.
TEST(ArgumentTable, Apply) {
    const std::string G = "pipeline.g", R = "i.ra+ --> O.la+", Null = "/dev/null";
    // The column line of --effects --format csv, shared by the rows for the pipeline and for the
    // call element. A new or renamed column has to be entered here and in the value lists that
    // follow it.
    const std::string Header = "reduction,states,states_after,conflict_codes,conflict_codes_after,concurrent_pairs,"
                               "concurrent_pairs_removed,check\n";
    // The reduction takes the pipeline from 12 states to 10, has no codes in conflict before or
    // after, and removes 2 of the 4 concurrent pairs. The rows with different -j values all expect
    // this one text, so the figures must not depend on the number of threads.
    const std::string Csv = Header + "i.ra+ --> O.la+,12,10,0,0,4,2,passes\n";
    // The common end of the thread count messages. The rows put the argument in front as it was
    // typed, so an attached value is part of it: "option -jx " or "option --jobs=70000 ".
    const std::string Jobs = "needs a number of threads from 0 to 65535";
    // Malformed reductions are reported one after the other, so "-o" and "/dev/null" behind "--"
    // give two errors, whereas a usage error ends the run at once. In {G, "-o", "--check"} the
    // second option is taken as the output name, which leaves no reduction. With --effects a check
    // that fails is only a value in its column: the call element rows end in "fails" and still
    // expect status 0.
    runCases({
        {Apply, {}, ApplyUsage, "", 2},
        {Apply, {"-h"}, ApplyUsage, "", 0},
        {Apply, {"--help"}, ApplyUsage, "", 0},
        {Apply, {"--help", "--bogus"}, ApplyUsage, "", 0},
        {Apply, {"-h", G, R}, ApplyUsage, "", 0},
        {Apply, {"--version"}, "vexil-apply" + Version, "", 0},
        {Apply, {"--version", "-x"}, "vexil-apply" + Version, "", 0},
        // Help and version wherever they stand, as the other options; what follows them is not read.
        {Apply, {G, "--help"}, ApplyUsage, "", 0},
        {Apply, {"-o", Null, "-h"}, ApplyUsage, "", 0},
        {Apply, {G, R, "--effects", "--help", "--bogus"}, ApplyUsage, "", 0},
        {Apply, {G, R, "--version"}, "vexil-apply" + Version, "", 0},
        {Apply, {G, "--bogus", "--help"}, "", error("unknown option --bogus"), 2},
        {Apply, {G, "--pairs", "0", "--help"}, "", error("option --pairs needs a number of rows from 1 to 100000"), 2},
        {Apply, {G, "--", "--help"}, "", error("malformed reduction '--help': expected S --> t or S -1-> t"), 2},
        {Apply, {G, R, "-o", Null}, "", "", 0},
        {Apply, {"-o", Null, G, R}, "", "", 0},
        {Apply, {G, "-o", Null, "--check", R}, "", Checked, 0},
        {Apply, {"--", G, R, "-o", Null}, "",
         error("malformed reduction '-o': expected S --> t or S -1-> t") +
             error("malformed reduction '/dev/null': expected S --> t or S -1-> t"),
         2},
        {Apply, {G, "--", "--check"}, "", error("malformed reduction '--check': expected S --> t or S -1-> t"), 2},
        {Apply, {G, "-"}, "", error("malformed reduction '-': expected S --> t or S -1-> t"), 2},
        {Apply, {G, R, "--", "--"}, "", error("malformed reduction '--': expected S --> t or S -1-> t"), 2},
        {Apply, {G, "--effects", R, "--format", "csv"}, Csv, "", 0},
        {Apply, {"--effects", "--sort", "states", "--format", "csv", "-j", "1", G, R}, Csv, "", 0},
        {Apply, {G, "--effects", R, "-j2", "--jobs=0", "--jobs", "3", "--format", "csv"}, Csv, "", 0},
        {Apply, {G, "--effects", R, "--sort", "bogus"}, "",
         error("option --sort needs states, conflicts or concurrency"), 2},
        // The call element's markings between dummies: 17 states and 2 codes, 15 and 0 without them.
        {Apply, {"call.g", "--effects", "i.r1- --> O.r+", "--format", "csv"},
         Header + "i.r1- --> O.r+,17,5,2,0,0,0,fails\n", "", 0},
        {Apply, {"call.g", "--effects", "i.r1- --> O.r+", "--format", "csv", "--stable"},
         Header + "i.r1- --> O.r+,15,3,0,0,0,0,fails\n", "", 0},
        {Apply, {G, R, "--stable", "-o", Null}, "", "", 0},
        {Apply, {G, R, "--plot", "c.png"}, "", error("option --plot needs --effects or --goal"), 2},
        {Apply, {G, R, "--effects", "--plot", "c.gif"}, "",
         error("option --plot needs a file name ending in .png or .svg"), 2},
        {Apply, {G, R, "--effects", "--plot"}, "", error("option --plot needs a value"), 2},
        {Apply, {"--net", "pipeline.mci", "extra", "-o", Null}, "", "", 0},
        {Apply, {"handshake.g", "--net", "pipeline.mci", "-o", Null}, "", "", 0},
        {Apply, {"--check"}, "", error("no STG given"), 2},
        {Apply, {G}, "", error("no reduction given"), 2},
        {Apply, {G, "-o", "--check"}, "", error("no reduction given"), 2},
        // Usage errors: one line, no usage after it.
        {Apply, {G, R, "-x"}, "", error("unknown option -x"), 2},
        {Apply, {G, R, "--bogus", "--pairs", "0"}, "", error("unknown option --bogus"), 2},
        {Apply, {G, R, "--check=yes"}, "", error("unknown option --check=yes"), 2},
        {Apply, {G, R, "--from=list"}, "", error("unknown option --from=list"), 2},
        {Apply, {G, R, "-ofile"}, "", error("unknown option -ofile"), 2},
        {Apply, {G, R, "--format=csv"}, "", error("unknown option --format=csv"), 2},
        {Apply, {G, R, "--pairs=3"}, "", error("unknown option --pairs=3"), 2},
        {Apply, {G, R, "--max-states=3"}, "", error("unknown option --max-states=3"), 2},
        {Apply, {"-o"}, "", error("option -o needs a value"), 2},
        {Apply, {G, "--from"}, "", error("option --from needs a value"), 2},
        {Apply, {G, "--dot"}, "", error("option --dot needs a value"), 2},
        {Apply, {G, "--png"}, "", error("option --png needs a value"), 2},
        {Apply, {"--net"}, "", error("option --net needs a value"), 2},
        {Apply, {G, R, "--sort"}, "", error("option --sort needs a value"), 2},
        {Apply, {G, R, "--format"}, "", error("option --format needs table, csv or json"), 2},
        {Apply, {G, R, "--format", "xml"}, "", error("option --format needs table, csv or json"), 2},
        {Apply, {G, R, "--pairs"}, "", error("option --pairs needs a number of rows from 1 to 100000"), 2},
        {Apply, {G, R, "--pairs", "0"}, "", error("option --pairs needs a number of rows from 1 to 100000"), 2},
        {Apply, {G, R, "--pairs", "-1"}, "", error("option --pairs needs a number of rows from 1 to 100000"), 2},
        {Apply, {G, R, "--pairs", "x"}, "", error("option --pairs needs a number of rows from 1 to 100000"), 2},
        {Apply, {G, R, "--pairs", "100001"}, "", error("option --pairs needs a number of rows from 1 to 100000"), 2},
        {Apply, {G, R, "--pairs", "0", "--bogus"}, "", error("option --pairs needs a number of rows from 1 to 100000"),
         2},
        {Apply, {G, R, "--max-states"}, "", error("option --max-states needs a number of states from 1 to 1000000000"),
         2},
        {Apply, {G, R, "--max-states", "1000000001"}, "",
         error("option --max-states needs a number of states from 1 to 1000000000"), 2},
        {Apply, {G, R, "--max-nodes", "0"}, "",
         error("option --max-nodes needs a number of BDD nodes from 1 to 1000000000"), 2},
        {Apply, {G, R, "-j"}, "", error("option -j " + Jobs), 2},
        {Apply, {G, R, "-jx"}, "", error("option -jx " + Jobs), 2},
        {Apply, {G, R, "--jobs=70000"}, "", error("option --jobs=70000 " + Jobs), 2},
        {Apply, {G, R, "--jobs", "-1"}, "", error("option --jobs " + Jobs), 2},
        {Apply, {G, R, "-j", "65536"}, "", error("option -j " + Jobs), 2},
        {Apply, {G, R, "--max-events"}, "", error("option --max-events needs a number of events"), 2},
        {Apply, {G, R, "--max-events", "0"}, "", error("option --max-events needs a whole number of at least 1, not 0"),
         2},
        {Apply, {G, R, "--max-events=x"}, "", error("option --max-events needs a whole number of at least 1, not x"),
         2},
    });
}

// Every numeric option of the three programs reads digits only: a sign, a
// space, a base prefix or an exponent get the option's usual message, a
// leading zero does not matter.
TEST(ArgumentTable, NumbersAreDigitsOnlyInEveryProgram) {
    const std::string P = "pipeline.mci", G = "pipeline.g", R = "i.ra+ --> O.la+", H = "handshake.g", Null = "/dev/null";
    // Ends in a space because the refused value is appended to it. For the empty value the message
    // therefore ends in "not " with nothing after it.
    const std::string Events = "needs a whole number of at least 1, not ";
    // One entry per numeric option and program, with the message expected for a bad value. The
    // loop below turns each entry into eight refused rows and one accepted row, so a new numeric
    // option needs one line here.
    const struct {
        Program program;
        std::string option, problem;  // the problem ends with the value for --max-events
    } options[] = {
        {Vexil, "-j", "option -j needs a number of threads from 0 to 65535"},
        {Vexil, "--max-events", "option --max-events " + Events},
        {Unfold, "--max-events", "option --max-events " + Events},
        {Apply, "-j", "option -j needs a number of threads from 0 to 65535"},
        {Apply, "--max-events", "option --max-events " + Events},
        {Apply, "--max-states", "option --max-states needs a number of states from 1 to 1000000000"},
        {Apply, "--max-nodes", "option --max-nodes needs a number of BDD nodes from 1 to 1000000000"},
        {Apply, "--pairs", "option --pairs needs a number of rows from 1 to 100000"},
        {Apply, "--beam", "option --beam needs a number of sets from 1 to 100000"},
        {Apply, "--max-reductions", "option --max-reductions needs a number of reductions from 1 to 64"},
    };
    // Forms that a lenient conversion lets through: strtoul in base 10 skips the space of " 5",
    // accepts the signs of "+5" and "-5", and stops quietly after the 5 of "5e0" or "5.0". "-5"
    // also shows that a value starting with a dash is still read as the option's value and not as
    // an option.
    const char* const refused[] = {"+5", " 5", "5 ", "-5", "0x5", "5e0", "5.0", ""};
    // Collects 93 rows: 10 options with 9 values each, and three with the value attached to the
    // option.
    std::vector<Case> cases;
    for (const auto& o : options) {
        // Builds a command line that succeeds if the value is accepted. For vexil the option must
        // come before the path, since nothing after the path is read. The return type is spelled
        // out because it cannot be deduced from a braced list. The lambda refers to the current
        // option, so it is used only within this pass of the loop.
        auto run = [&](const std::string& value) -> std::vector<std::string> {
            if (o.program == Vexil) return {o.option, value, P};
            if (o.program == Unfold) return {o.option, value, H, Null};
            return {G, R, o.option, value, "-o", Null};
        };
        for (const char* value : refused) {
            // Only --max-events repeats the refused value: "0x5" gives "... at least 1, not 0x5",
            // while the message of -j is the same for all eight values.
            std::string line = o.problem + (o.option == "--max-events" ? value : "");
            // The three programs differ in what follows the error line: vexil an empty line and
            // its help, vexil-unfold its usage, vexil-apply nothing.
            std::string err = o.program == Vexil    ? error(line) + "\n" + VexilHelp
                              : o.program == Unfold ? error(line) + UnfoldUsage
                                                    : error(line);
            cases.push_back({o.program, run(value), "", err, 2});
        }
        // Only vexil prints a result here; the commands for the other two send theirs to
        // /dev/null.
        std::string out = o.program == Vexil ? Listed : "";
        std::string err = o.program == Vexil ? Statistics : o.program == Unfold ? HandshakeSize : "";
        // 0005 counts as 5, which lies in the range of every option listed, the smallest being 1
        // to 64. For vexil-unfold it is also a bound that the 4 events of the handshake fit into.
        // The vexil-apply command has no --check, so there the bounds have nothing to limit.
        cases.push_back({o.program, run("0005"), out, err, 0});
    }
    // The attached forms read the same way.
    cases.push_back({Vexil, {"-j+2", P}, "", error("option -j+2 needs a number of threads from 0 to 65535") + "\n" + VexilHelp, 2});
    // The value with its space is part of a single argument, and the message quotes that argument
    // whole.
    cases.push_back({Apply, {G, R, "--jobs= 2"}, "", error("option --jobs= 2 needs a number of threads from 0 to 65535"), 2});
    // Unlike the thread options, --max-events is named without its attached value, which appears
    // once at the end of the message.
    cases.push_back({Unfold, {"--max-events=+9", H, Null}, "", error("option --max-events " + Events + "+9") + UnfoldUsage, 2});
    runCases(cases);
}

}  // namespace
