/*
 * Turns the arguments into a Command by way of one option table, which the argument parser and the
 * help text both read. The parser lists the options it found, and the switch in parseCommandLine
 * applies them to command.options, so a new option needs an id, a row and a case. Problems with
 * the arguments leave through invalid, which reports them and returns a Command with nothing but
 * its action set. A bad option value or an unknown option wins over --help and --version, while a
 * missing path does not.
 */
#include "driver/CommandLine.h"

#include <cstdio>
#include <string>

#include "report/Messages.h"
#include "util/OptionTable.h"
#include "unfold/UnfoldFile.h"

const char* const UsageText =
    "\nvexil - generator of valid concurrency reductions\n\nUsage:\n\tvexil prefix.mci\n\n"
    "The list of valid concurrency reductions is printed to the standard output.\n";

namespace {

// Each id is also the row number in Options, with OptionCount last as the number of ids. Help and
// Version here are option ids; the actions of the same names are written Command::Help and
// Command::Version.
enum { Help, Version, Quiet, Stg, Jobs, Delay, Signals, MaxEvents, End, Sat, Backtrack, OptionCount };

// Used twice: the --jobs row gives it to the parser, and numberProblem gets it for the error
// message, so both speak of the same limits.
constexpr NumberRange Threads = {0, 65535};

// Row k carries id k: the static_assert below catches rows out of order.
constexpr Option Options[] = {
    {Help, "-h", "--help", nullptr, false, NoNumber, "print this text and exit"},
    {Version, nullptr, "--version", nullptr, false, NoNumber, "print the version and exit"},
    {Quiet, "-q", "--quiet", nullptr, false, NoNumber,
     "no statistics lines on the error stream; errors and warnings still print"},
    {Stg, nullptr, "--stg", nullptr, false, NoNumber, "read the path as an STG in the .g format, whatever its name"},
    {Jobs, "-j", "--jobs", "N", true, Threads, "search with N threads; 0, the default, is one per CPU it may run on"},
    {Delay, nullptr, "--delay", "NAME", true, NoNumber,
     "list only the reductions that delay transition NAME, named as printed\n"
     "(O.c+, O.c+/2); may be given again for more transitions. An unknown\n"
     "name is an error, a transition that is never delayed a warning"},
    {Signals, nullptr, "--signals", nullptr, false, NoNumber,
     "list only the reductions that delay signal transitions, not dummies;\n"
     "with --delay, only the named signal transitions"},
    {MaxEvents, nullptr, "--max-events", "N", true, MaxEventsRange,
     "for a .g input, stop with an error when the prefix would exceed N events"},
    {End, nullptr, "--", nullptr, false, NoNumber,
     "end of the options: the next argument is the path, even if it starts with -"},
    // The SAT enumeration of the maximal sets, kept for comparisons; not in the help.
    {Sat, nullptr, "--enumerator=sat", nullptr, false, NoNumber, nullptr},
    {Backtrack, nullptr, "--enumerator=backtrack", nullptr, false, NoNumber, nullptr},
};
static_assert(rowsMatchIds(Options, sizeof Options / sizeof Options[0], OptionCount), "row k of Options has id k");

// Options stand before the path; what follows the path is not read.
const OptionTable Table = {Options, sizeof Options / sizeof Options[0], true};

}  // namespace

// Put together on each call, because the option part comes from Table: a changed row changes the
// help with no edit here.
std::string helpText() {
    return "vexil - generator of valid concurrency reductions\n\nUsage:\n\tvexil [options] prefix.mci\n"
           "\tvexil [options] net.g\n\n"
           "The list of valid concurrency reductions is printed to the standard output.\n"
           "A path ending in .g is read as an STG and unfolded first, as vexil-unfold does;\n"
           "- reads the standard input.\n\n"
           "Options:\n" +
           optionHelp(Table) +
           "\nOutput: one valid reduction per line, by delayed transition, set size, members:\n"
           "\t{i.a+,O.b-} --> O.c+\tO.c+ waits for an occurrence of i.a+ or of O.b-\n"
           "\ti.a+ -1-> O.c+\t\tthe same, the implied place starting with one token\n"
           "Names carry their type: O. output, I. internal, i. input, d. dummy; /2 is an\n"
           "instance. Warnings, errors and statistics (relation size, one line per searched\n"
           "transition, the number of reductions; -q leaves them out) go to the error stream.\n"
           "\nExit status: 0 listed; 1 listed after warnings; 2 usage error, bad input, an\n"
           "error of the run, or output that cannot be written.\n";
}

namespace {

// A usage error: one line naming the problem, then the usage, both on stderr.
Command invalid(const std::string& problem) {
    // The text goes through "%s" because it can hold an argument as typed, where a percent sign
    // would otherwise be taken as a format.
    reportError("%s", problem.c_str());
    std::fputs(("\n" + helpText()).c_str(), stderr);  // apart from the error line
    // A fresh Command, so the options applied before the problem was met are dropped.
    Command command;
    command.action = Command::Invalid;
    return command;
}

}  // namespace

// The path and the delay names are stored as plain pointers without a copy made here, so the text
// they point to must outlive the Command.
Command parseCommandLine(int argc, char** argv) {
    Command command;
    // Also covers an argc of 0, so the parser is called with at least one argument after the
    // program name.
    if (argc < 2) {
        command.action = Command::Usage;
        return command;
    }
    ParsedArguments parsed = parseArguments(Table, argc, argv);
    // Noted rather than returned at once, so that a bad value after --help is still a usage error.
    bool help = false, version = false;
    RunOptions& options = command.options;
    // Applied in list order: a later --jobs overwrites an earlier one, while each --delay adds a
    // name.
    for (const GivenOption& given : parsed.options) {
        const char* arg = argv[given.position];
        switch (given.option) {
        case Help: help = true; break;
        case Version: version = true; break;
        case Quiet: options.quiet = true; break;
        case Stg: options.stg = true; break;
        case Jobs:
            if (!given.numberRead) return invalid(numberProblem(arg, "threads", Threads));
            options.jobs = static_cast<unsigned>(given.number);
            break;
        case Delay:
            if (!given.value) return invalid("option --delay needs a transition name");
            options.delays.push_back(given.value);
            break;
        case Signals: options.signalsOnly = true; break;
        case MaxEvents:
            if (!given.numberRead) return invalid(maxEventsProblem(given.value));
            options.maxEvents = static_cast<size_t>(given.number);
            break;
        case Sat: options.enumerator = Enumerator::Sat; break;
        case Backtrack: options.enumerator = Enumerator::Backtrack; break;
        }
    }
    // Comes after the loop, so when there is both a bad value and an unknown option, the bad value
    // is the one reported.
    if (parsed.unknown) return invalid(std::string("unknown option ") + parsed.unknown);
    // Without an operand the path stays null, which the checks below let pass for help and
    // version; a Command whose action is Run therefore has a path.
    if (!parsed.operands.empty()) options.path = parsed.operands[0];
    if (help) command.action = Command::Help;
    else if (version) command.action = Command::Version;
    else if (!options.path) return invalid("no input file");
    return command;
}
