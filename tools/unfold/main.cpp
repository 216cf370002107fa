/*
 * Turns the arguments into one action, then carries it out and maps the outcome to exit status 0
 * or 2. parseCommand only decides: it reports bad options and fills a Command, while main does the
 * printing, unfolding and writing. In a normal run the net is read into a PrefixDescription,
 * encoded and written to the output path, and the size summary follows on the error stream. Each
 * step runs only if the one before it succeeded.
 */
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "report/ErrorStream.h"
#include "report/Messages.h"
#include "unfold/UnfoldFile.h"
#include "util/Memory.h"
#include "util/OptionTable.h"
#include "util/OutputFile.h"
#include "util/StandardInput.h"

namespace {

// OptionCount must stay last, since it serves as the expected number of rows in Options.
enum { MaxEvents, Help, Version, End, OptionCount };

// Row k carries id k: the static_assert below catches rows out of order.
constexpr Option Options[] = {
    {MaxEvents, nullptr, "--max-events", "N", true, MaxEventsRange,
     "stop with an error when the prefix would exceed N events"},
    {Help, "-h", "--help", nullptr, false, NoNumber, "print this text and exit"},
    {Version, nullptr, "--version", nullptr, false, NoNumber, "print the version and exit"},
    {End, nullptr, "--", nullptr, false, NoNumber, "end of the options: every later argument is a path"},
};
static_assert(rowsMatchIds(Options, sizeof Options / sizeof Options[0], OptionCount), "row k of Options has id k");

// Options may stand before, between and after the two paths.
const OptionTable Table = {Options, sizeof Options / sizeof Options[0], false};

std::string usageText() {
    return "\nvexil-unfold - complete prefix of the unfolding of an STG\n\nUsage:\n\tvexil-unfold net.g prefix.mci\n\n"
           "Reads a safe STG in the .g format (- for the standard input), whatever the\n"
           "file's name, and writes the finite complete prefix of its unfolding as a prefix\n"
           "file for vexil. The prefix's size goes to the error stream.\n\n"
           "Options:\n" +
           optionHelp(Table) +
           "\nExit status: 0 written, with or without warnings; 2 usage error, bad input, an\n"
           "unsafe net, or an output that cannot be written (then no file is written).\n";
}

// The command line: the two paths and the options, or what main must do instead.
struct Command {
    // These names are scoped to Command, so Command::Help is an action, whereas plain Help outside
    // it is an option id.
    enum Action { Unfold, Help, Version, Usage, Invalid } action = Unfold;
    std::vector<const char*> paths;
    UnfoldOptions options;
};

// Every argument is looked at: a bad option is an error even next to --help.
Command parseCommand(int argc, char** argv) {
    Command command;
    ParsedArguments parsed = parseArguments(Table, argc, argv);
    bool help = false, version = false;
    for (const GivenOption& given : parsed.options) {
        // Help and version are only noted here, because returning at once would skip the checks on
        // the remaining options.
        if (given.option == Help) help = true;
        else if (given.option == Version) version = true;
        else if (given.option == MaxEvents) {
            if (!given.numberRead) {
                reportError("%s", maxEventsProblem(given.value).c_str());
                command.action = Command::Invalid;
                return command;
            }
            // A repeated option overwrites the earlier value: entries of 5 and then 9 leave
            // maxEvents at 9.
            command.options.maxEvents = static_cast<size_t>(given.number);
        }
    }
    if (parsed.unknown) {
        reportError("unknown option %s", parsed.unknown);
        command.action = Command::Invalid;
        return command;
    }
    command.paths = parsed.operands;
    // Help wins over version, and both win over the path count, so "--help net.g" is not a usage
    // error. Action stays Unfold only with exactly two paths, which main relies on when it indexes
    // them.
    if (help) command.action = Command::Help;
    else if (version) command.action = Command::Version;
    else if (command.paths.size() != 2) command.action = Command::Usage;
    return command;
}

}  // namespace

// Status 0 once a prefix is written, whatever warnings came before; 2 after an error.
int main(int argc, char** argv) {
    holdClosedStandardInput();         // before anything opens a file
    installMemoryExhaustionHandler();  // before anything allocates
    watchResidentMemory(physicalMemoryBudget());
    Command command = parseCommand(argc, argv);
    switch (command.action) {
    case Command::Help:
        std::fputs(usageText().c_str(), stdout);
        // A failed flush gives status 2, so lost output is not mistaken for success.
        return flushStandardOutput() ? 0 : 2;
    case Command::Version:
        std::printf("vexil-unfold %s\n", VEXIL_VERSION);
        return flushStandardOutput() ? 0 : 2;
    case Command::Usage:
        std::fputs(usageText().c_str(), stdout);
        // The result can be ignored because the status is 2 either way.
        flushStandardOutput();
        return 2;
    case Command::Invalid:
        std::fputs(usageText().c_str(), stderr);
        return 2;
    case Command::Unfold:
        break;
    }
    // By default this signal kills the process when a write passes the file size limit. Ignored,
    // it lets the write fail with an error instead, so that writeOutputFile can return false.
    std::signal(SIGXFSZ, SIG_IGN);
    const char* input = command.paths[0];
    const char* output = command.paths[1];
    // Checked before the unfolding, so an unusable output path is refused before any long
    // computation.
    if (!checkOutputPath(output, input)) return 2;
    PrefixDescription prefix;
    UnfoldSummary summary;
    command.options.showProgress = true;
    if (!unfoldGFile(input, prefix, summary, command.options)) return 2;
    if (!writeOutputFile(output, encodePrefixFile(prefix))) return 2;
    writeErrorStream(summaryLine(summary));
    return 0;
}
