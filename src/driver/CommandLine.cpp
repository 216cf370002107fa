#include "driver/CommandLine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "report/Messages.h"
#include "unfold/UnfoldFile.h"

const char* const UsageText =
    "\nvexil - generator of valid concurrency reductions\n\nUsage:\n\tvexil prefix.mci\n\n"
    "The list of valid concurrency reductions is printed to the standard output.\n";

const char* const HelpText =
    "\nvexil - generator of valid concurrency reductions\n\nUsage:\n\tvexil [options] prefix.mci\n"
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
        if (optionsEnded || arg[0] != '-' || !arg[1]) {  // "-": the standard input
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
        } else if (!std::strcmp(arg, "--stg")) {
            command.options.stg = true;
        } else if (!std::strcmp(arg, "-j") || !std::strcmp(arg, "--jobs")) {
            if (i + 1 == argc || !readCount(argv[i + 1], command.options.jobs))
                return invalid(std::string("option ") + arg + " needs a number of threads from 0 to 65535");
            i++;
        } else if (!std::strncmp(arg, "--jobs=", 7) || (!std::strncmp(arg, "-j", 2) && arg[2])) {
            const char* number = arg[1] == '-' ? arg + 7 : arg + 2;
            if (!readCount(number, command.options.jobs))
                return invalid(std::string("option ") + arg + " needs a number of threads from 0 to 65535");
        } else if (!std::strcmp(arg, "--delay") || !std::strncmp(arg, "--delay=", 8)) {
            const char* name = arg[7] == '=' ? arg + 8 : i + 1 < argc ? argv[++i] : nullptr;
            if (!name) return invalid("option --delay needs a transition name");
            command.options.delays.push_back(name);
        } else if (!std::strcmp(arg, "--max-events") || !std::strncmp(arg, "--max-events=", 13)) {
            const char* value = arg[12] == '=' ? arg + 13 : i + 1 < argc ? argv[++i] : nullptr;
            std::string problem;
            if (!readMaxEvents(value, command.options.maxEvents, problem)) return invalid(problem);
        } else if (!std::strcmp(arg, "--enumerator=sat")) {
            command.options.enumerator = Enumerator::Sat;
        } else if (!std::strcmp(arg, "--enumerator=backtrack")) {
            command.options.enumerator = Enumerator::Backtrack;
        } else {
            return invalid(std::string("unknown option ") + arg);
        }
    }
    if (help) command.action = Command::Help;
    else if (version) command.action = Command::Version;
    else if (!command.options.path) return invalid("no input file");
    return command;
}
