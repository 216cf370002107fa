#include "driver/CommandLine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "report/Messages.h"

const char* const UsageText =
    "\nvexil - generator of valid concurrency reductions\n\nUsage:\n\tvexil prefix.mci\n\n"
    "The list of valid concurrency reductions is printed to the standard output.\n";

const char* const HelpText =
    "\nvexil - generator of valid concurrency reductions\n\nUsage:\n\tvexil [options] prefix.mci\n"
    "\tvexil [options] net.g\n\n"
    "The list of valid concurrency reductions is printed to the standard output.\n"
    "A path ending in .g is read as an STG and unfolded first, as vexil-unfold does.\n\n"
    "Options:\n"
    "\t-h, --help\tprint this text and exit\n"
    "\t--version\tprint the version and exit\n"
    "\t-q, --quiet\tno statistics lines on the error stream; errors and warnings still print\n"
    "\t-j N, --jobs N\tsearch with N threads; 0, the default, is one per CPU it may run on\n"
    "\t--\t\tend of the options: the next argument is the path, even if it starts with -\n";

namespace {

// A usage error: one line naming the problem, then the usage, both on stderr.
Command invalid(const std::string& problem) {
    reportError("%s", problem.c_str());
    std::fputs(HelpText, stderr);
    Command command;
    command.action = Command::Invalid;
    return command;
}

// A thread count in decimal, nothing else.
bool readCount(const char* text, unsigned& count) {
    if (*text < '0' || *text > '9') return false;
    errno = 0;
    char* end = nullptr;
    unsigned long value = std::strtoul(text, &end, 10);
    if (*end || errno || value > 65535) return false;
    count = static_cast<unsigned>(value);
    return true;
}

}  // namespace

Command parseCommandLine(int argc, char** argv) {
    Command command;
    if (argc < 2) {
        command.action = Command::Usage;
        return command;
    }
    bool help = false, version = false, optionsEnded = false;
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        if (optionsEnded || arg[0] != '-') {
            if (!command.options.path) command.options.path = arg;
            continue;
        }
        if (!std::strcmp(arg, "--")) {
            optionsEnded = true;
        } else if (!std::strcmp(arg, "-h") || !std::strcmp(arg, "--help")) {
            help = true;
        } else if (!std::strcmp(arg, "--version")) {
            version = true;
        } else if (!std::strcmp(arg, "-q") || !std::strcmp(arg, "--quiet")) {
            command.options.quiet = true;
        } else if (!std::strcmp(arg, "-j") || !std::strcmp(arg, "--jobs")) {
            if (i + 1 == argc || !readCount(argv[i + 1], command.options.jobs))
                return invalid(std::string("option ") + arg + " needs a number of threads from 0 to 65535");
            i++;
        } else if (!std::strncmp(arg, "--jobs=", 7) || (!std::strncmp(arg, "-j", 2) && arg[2])) {
            const char* number = arg[1] == '-' ? arg + 7 : arg + 2;
            if (!readCount(number, command.options.jobs))
                return invalid(std::string("option ") + arg + " needs a number of threads from 0 to 65535");
        } else {
            return invalid(std::string("unknown option ") + arg);
        }
    }
    if (help) command.action = Command::Help;
    else if (version) command.action = Command::Version;
    else if (!command.options.path) return invalid("no input file");
    return command;
}
