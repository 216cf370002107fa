#include <csignal>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "report/ErrorStream.h"
#include "report/Messages.h"
#include "unfold/UnfoldFile.h"
#include "util/OutputFile.h"

static const char* const UsageText =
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

namespace {

// The command line: the two paths and the options, or what main must do instead.
struct Command {
    enum Action { Unfold, Help, Version, Usage, Invalid } action = Unfold;
    std::vector<const char*> paths;
    UnfoldOptions options;
};

// Every argument is looked at: a bad option is an error even next to --help.
Command parseCommand(int argc, char** argv) {
    Command command;
    bool options = true, help = false, version = false;
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        if (!options || arg[0] != '-' || !arg[1]) {  // "-": the standard input
            command.paths.push_back(arg);
            continue;
        }
        if (!std::strcmp(arg, "--")) {
            options = false;
        } else if (!std::strcmp(arg, "-h") || !std::strcmp(arg, "--help")) {
            help = true;
        } else if (!std::strcmp(arg, "--version")) {
            version = true;
        } else if (!std::strcmp(arg, "--max-events") || !std::strncmp(arg, "--max-events=", 13)) {
            const char* value = arg[12] == '=' ? arg + 13 : i + 1 < argc ? argv[++i] : nullptr;
            std::string problem;
            if (!readMaxEvents(value, command.options.maxEvents, problem)) {
                reportError("%s", problem.c_str());
                command.action = Command::Invalid;
                return command;
            }
        } else {
            reportError("unknown option %s", arg);
            command.action = Command::Invalid;
            return command;
        }
    }
    if (help) command.action = Command::Help;
    else if (version) command.action = Command::Version;
    else if (command.paths.size() != 2) command.action = Command::Usage;
    return command;
}

}  // namespace

// Status 0 once a prefix is written, whatever warnings came before; 2 after an error.
int main(int argc, char** argv) {
    installMemoryExhaustionHandler();  // before anything allocates
    Command command = parseCommand(argc, argv);
    switch (command.action) {
    case Command::Help:
        std::fputs(UsageText, stdout);
        return flushStandardOutput() ? 0 : 2;
    case Command::Version:
        std::printf("vexil-unfold %s\n", VEXIL_VERSION);
        return flushStandardOutput() ? 0 : 2;
    case Command::Usage:
        std::fputs(UsageText, stdout);
        flushStandardOutput();
        return 2;
    case Command::Invalid:
        std::fputs(UsageText, stderr);
        return 2;
    case Command::Unfold:
        break;
    }
    std::signal(SIGXFSZ, SIG_IGN);
    const char* input = command.paths[0];
    const char* output = command.paths[1];
    if (!checkOutputPath(output, input)) return 2;
    PrefixDescription prefix;
    UnfoldSummary summary;
    command.options.showProgress = true;
    if (!unfoldGFile(input, prefix, summary, command.options)) return 2;
    if (!writeOutputFile(output, encodePrefixFile(prefix))) return 2;
    writeErrorStream(summaryLine(summary));
    return 0;
}
