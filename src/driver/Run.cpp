#include "driver/Run.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

#include "driver/CommandLine.h"
#include "driver/LoadInput.h"
#include "report/Messages.h"
#include "reduce/FindReductions.h"

// Prints the figures of the computation on stderr as they come, unless quiet.
class StatisticsPrinter : public ReductionMonitor {
public:
    explicit StatisticsPrinter(bool quiet) : quiet(quiet) {}

    void relationBuilt(uint32_t nodes, uint32_t edges) override {
        if (!quiet) std::fprintf(stderr, "\nConcurrency relation: |V|=%u |E|=%u", nodes, edges);
    }
    void searchEncoded(const Transition*, const XorTreeWeights& w) override {
        if (quiet) return;
        double divisor = w.nonOptimised ? w.nonOptimised : 1;  // printed as 0
        std::fprintf(stderr, "\n XOR set tree: nodes=%u, optimised/non-optimised weight=%u/%u=%.2f\n", w.nodes,
                     w.optimised, w.nonOptimised, w.optimised / divisor);
    }
    void reductionsCounted(uint32_t count) {
        if (!quiet) std::fprintf(stderr, "\nNumber of valid concurrency reductions: %u", count);
    }

private:
    bool quiet;
};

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
    Prefix* prefix = loadInput(options);
    BitSet dead;
    if (ErrorLevel >= 2) {
        release(prefix, dead, nullptr);
        return 2;
    }

    ReductionList* reductions = new ReductionList();
    StatisticsPrinter printer(options.quiet);
    ReductionSettings settings;
    settings.monitor = &printer;
    findValidReductions(*prefix, dead, *reductions, settings);
    printer.reductionsCounted(reductions->count);
    if (ErrorLevel < 2)
        for (const Reduction* r : *reductions) {
            std::printf("%s\n", toText(*r).c_str());
            if (std::ferror(stdout)) break;  // reported once the output is flushed
        }
    release(prefix, dead, reductions);
    return ErrorLevel;
}
