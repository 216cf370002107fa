#include "driver/Run.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

#include "driver/CommandLine.h"
#include "driver/LoadInput.h"
#include "report/Messages.h"
#include "reduce/FindReductions.h"

// Records first, then the bit set and the list, then the net and the prefix.
static void release(Prefix* prefix, BitSet& dead, ReductionList* reductions) {
    if (reductions) {
        reductions->clearOwned();
        delete reductions;
    }
    dead.release();
    if (prefix) delete prefix->net;
    delete prefix;
}

// Whatever went to stdout must have reached it: a failed write is an error.
static int flushStandardOutput(int status) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
    reportError("cannot write the standard output");
    return ErrorLevel;
}

int runVexil(int argc, char** argv) {
    Command command = parseCommandLine(argc, argv);
    int status = 0;
    switch (command.action) {
    case Command::Usage:
        std::fputs(UsageText, stdout);
        status = 2;
        break;
    case Command::Invalid:
        return 2;
    case Command::Help:
        std::fputs(HelpText, stdout);
        break;
    case Command::Version:
        std::printf("vexil %s\n", VEXIL_VERSION);
        break;
    case Command::Run:
        command.options.progress = isatty(2);
        status = runWithOptions(command.options);
        break;
    }
    return flushStandardOutput(status);
}

int closeStandardOutput(int status) {
    // EBADF after a successful flush: stdout was never open and nothing was
    // written to it, so nothing was lost.
    if (std::fclose(stdout) == 0 || errno == EBADF) return status;
    reportError("cannot write the standard output");
    return ErrorLevel;
}

int runWithOptions(const RunOptions& options) {
    installMemoryExhaustionHandler();
    StatisticsShown = !options.quiet;
    Prefix* prefix = loadInput(options);
    BitSet dead;
    if (ErrorLevel >= 2) {
        release(prefix, dead, nullptr);
        return 2;
    }

    ReductionList* reductions = new ReductionList();
    findValidReductions(*prefix, dead, *reductions);
    if (ErrorLevel < 2)
        for (const Reduction* r : *reductions) {
            std::printf("%s\n", toText(*r).c_str());
            if (std::ferror(stdout)) break;  // reported once the output is flushed
        }
    release(prefix, dead, reductions);
    return ErrorLevel;
}
