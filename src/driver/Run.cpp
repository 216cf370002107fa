#include "driver/Run.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "driver/ProgressLine.h"
#include "report/ErrorStream.h"
#include "report/Format.h"
#include "report/Messages.h"
#include "reduce/FindReductions.h"

static const char* const UsageText =
    "\nvexil - generator of valid concurrency reductions\n\nUsage:\n\tvexil prefix.mci\n\n"
    "The list of valid concurrency reductions is printed to the standard output.\n";

// Prints the figures of the computation on stderr as they come, unless quiet,
// and moves the progress line when there is one.
class StatisticsPrinter : public ReductionMonitor {
public:
    StatisticsPrinter(bool quiet, ProgressLine* progress) : quiet(quiet), progress(progress) {}

    void relationBuilt(uint32_t nodes, uint32_t edges) override {
        if (!quiet) print("\nConcurrency relation: |V|=%u |E|=%u", nodes, edges);
    }
    // On the search's thread: the error stream puts the line in its place.
    void searchEncoded(const Transition*, const XorTreeWeights& w) override {
        if (quiet) return;
        double divisor = w.nonOptimised ? w.nonOptimised : 1;  // printed as 0
        print("\n XOR set tree: nodes=%u, optimised/non-optimised weight=%u/%u=%.2f\n", w.nodes, w.optimised,
              w.nonOptimised, w.optimised / divisor);
    }
    void reductionsCounted(uint32_t count) {
        if (!quiet) print("\nNumber of valid concurrency reductions: %u", count);
    }

    void searchesStarted(uint32_t searches) override {
        if (progress) progress->startStage(ProgressLine::Searches, searches, 0);
    }
    void searchDone(uint32_t records) override {
        if (progress) progress->stepDone(records);
    }
    void filterStarted(uint32_t records) override {
        if (progress) progress->startStage(ProgressLine::Filter, records, 0);
    }
    void recordChecked(bool kept) override {
        if (progress) progress->stepDone(kept ? 1 : 0);
    }

private:
    bool quiet;
    ProgressLine* progress;  // not owned; null when off

    static void print(const char* format, ...) __attribute__((format(printf, 1, 2))) {
        va_list args;
        va_start(args, format);
        std::string text;
        appendFormattedV(text, format, args);
        va_end(args);
        writeErrorStream(text);
    }
};

// Records first, then the bit set and the list, then the net and the prefix.
static void release(Prefix* prefix, BitSet& dead, ReductionList* reductions) {
    if (reductions) {
        reductions->clearOwned();
        delete reductions;
    }
    dead.release();
    delete prefix->net;
    delete prefix;
}

int runVexil(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(UsageText, stdout);
        return 2;
    }
    RunOptions options;
    options.path = argv[1];
    return runWithOptions(options);
}

int runWithOptions(const RunOptions& options) {
    installMemoryExhaustionHandler();
    Prefix* prefix = loadPrefix(options.path);
    BitSet dead;
    if (ErrorLevel >= 2) {
        release(prefix, dead, nullptr);
        return 2;
    }

    ReductionList* reductions = new ReductionList();
    // Only on a terminal: elsewhere the error stream stays as it is.
    ProgressLine* progress = options.progress && isatty(STDERR_FILENO) ? new ProgressLine() : nullptr;
    StatisticsPrinter printer(options.quiet, progress);
    ReductionSettings settings;
    settings.monitor = &printer;
    settings.jobs = options.jobs;
    findValidReductions(*prefix, dead, *reductions, settings);
    delete progress;  // the line goes before anything else is printed
    printer.reductionsCounted(reductions->count);
    if (ErrorLevel < 2)
        for (const Reduction* r : *reductions) std::printf("%s\n", toText(*r).c_str());
    release(prefix, dead, reductions);
    return ErrorLevel;
}
