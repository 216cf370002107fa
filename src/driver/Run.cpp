#include "driver/Run.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "driver/CommandLine.h"
#include "driver/ConsistencyWarning.h"
#include "driver/DelaySelection.h"
#include "driver/LoadInput.h"
#include "report/ProgressLine.h"
#include "report/ErrorStream.h"
#include "report/Format.h"
#include "report/Messages.h"
#include "reduce/FindReductions.h"

// The run's two stages on the progress line.
static const ProgressStage SearchStage = {"searches", "transitions", true, "reductions", "models"};
static const ProgressStage FilterStage = {"deadlock filter", "reductions checked", true, "valid", nullptr};

// Prints the figures of the computation on stderr as they come, unless quiet,
// and moves the progress line when there is one.
class StatisticsPrinter : public ReductionMonitor {
public:
    StatisticsPrinter(bool quiet, ProgressLine* progress) : quiet(quiet), progress(progress) {}

    void relationBuilt(uint32_t nodes, uint32_t edges) override {
        if (!quiet) print("\nConcurrency relation: |V|=%u |E|=%u", nodes, edges);
    }
    // On the search's thread: the error stream puts the line in its place.
    void searchEncoded(const Transition*, XorTreeFigures& figures) override {
        if (quiet) return;  // the tree is never built
        const XorTreeWeights& w = figures.weights();
        double divisor = w.nonOptimised ? w.nonOptimised : 1;  // printed as 0
        print("\n XOR set tree: nodes=%u, optimised/non-optimised weight=%u/%u=%.2f\n", w.nodes, w.optimised,
              w.nonOptimised, w.optimised / divisor);
    }
    void reductionsCounted(uint64_t count) {
        if (!quiet) print("\nNumber of valid concurrency reductions: %llu", static_cast<unsigned long long>(count));
    }

    void searchesStarted(uint32_t searches) override {
        if (progress) progress->startStage(SearchStage, searches, 0);
    }
    void searchStarted(const Transition* t) override {
        if (progress) progress->taskBegins(t->number, t->name());
    }
    void modelsFound(const Transition* t, uint64_t models) override {
        if (progress) progress->taskCount(t->number, models);
    }
    void searchDone(const Transition* t, uint32_t records) override {
        if (!progress) return;
        progress->taskEnds(t->number);
        progress->stepDone(records);
    }
    void filterStarted(uint32_t records) override {
        if (progress) progress->startStage(FilterStage, records, 0);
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

// Records first, then the net and the prefix.
static void release(Prefix* prefix, ReductionLists* reductions) {
    if (reductions) {
        reductions->clearOwned();
        delete reductions;
    }
    if (prefix) delete prefix->net;
    delete prefix;
}

// One line per record; stops at the first failed write, which is reported
// once the output is flushed.
static void printReductions(const Net& net, const ReductionLists& reductions) {
    std::string line;
    for (const ReductionList* list : reductions)
        for (uint32_t k = 0; k < list->count(); k++) {
            line.clear();
            appendText(line, net, *list, k);
            line += '\n';
            std::fwrite(line.data(), 1, line.size(), stdout);
            if (std::ferror(stdout)) return;
        }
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
        std::fputs(helpText().c_str(), stdout);
        break;
    case Command::Version:
        std::printf("vexil %s\n", VEXIL_VERSION);
        break;
    case Command::Run:
        command.options.progress = true;  // drawn only when stderr is a terminal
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
    if (ErrorLevel >= 2) {
        release(prefix, nullptr);
        return 2;
    }

    BitSet selected;
    const bool selecting = !options.delays.empty() || options.signalsOnly;
    if (selecting && !selectDelayed(*prefix, options.delays, options.signalsOnly, selected)) {
        release(prefix, nullptr);
        return 2;
    }

    ReductionLists* reductions = new ReductionLists();
    ProgressLine* progress = options.progress ? ProgressLine::onTerminal() : nullptr;
    StatisticsPrinter printer(options.quiet, progress);
    ReductionSettings settings;
    settings.monitor = &printer;
    settings.jobs = options.jobs;
    if (selecting) settings.delayOnly = &selected;
    settings.enumerator = options.enumerator;
    // An STG is checked for consistency; a prefix file is searched as it is.
    const char* path = options.path;
    if (readsStg(options))
        settings.relationReady = [path](const CausalIndex& index, const ConcurrencyRelation& relation) {
            warnIfInconsistent(index, relation, path);
        };
    findValidReductions(*prefix, *reductions, settings);
    delete progress;  // the line goes before anything else is printed
    printer.reductionsCounted(recordCount(*reductions));
    if (ErrorLevel < 2) printReductions(*prefix->net, *reductions);
    release(prefix, reductions);
    return ErrorLevel;
}
