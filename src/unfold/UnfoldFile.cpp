/*
 * Turns a .g file into its prefix and words the results for the user. Reading and unfolding run as
 * one step that stops at the first failure, and an optional progress line spans both.
 */
#include "unfold/UnfoldFile.h"

#include <cstdint>
#include <cstdio>

#include "report/Messages.h"
#include "report/ProgressLine.h"
#include "unfold/GReader.h"
#include "unfold/Unfolder.h"

static bool readAndUnfold(const char* path, PrefixDescription& prefix, UnfoldSummary& summary, size_t maxEvents,
                          const UnfoldProgress& progress) {
    StgNet net;
    std::vector<Diagnostic> messages;
    readGFile(path, net, messages);
    reportDiagnostics(messages);
    // readGFile's result is not used; whether to go on rests on ErrorLevel, read once the messages
    // are out.
    if (ErrorLevel >= 2) return false;
    std::string problem;
    if (!unfold(net, prefix, problem, maxEvents, DefaultHeldBudget, progress)) {
        reportError("%s: %s", path, problem.c_str());
        return false;
    }
    summary.conditions = prefix.conditions.size();
    // Cut-off events carry labels too, so this count includes them.
    summary.events = prefix.eventLabels.size();
    summary.cutOffs = static_cast<unsigned>(prefix.cutOffs.size());
    return true;
}

static const ProgressStage UnfoldingStage = {"unfolding", "events", false, nullptr, nullptr};

bool unfoldGFile(const char* path, PrefixDescription& prefix, UnfoldSummary& summary, const UnfoldOptions& options) {
    ProgressLine* line = options.showProgress ? ProgressLine::onTerminal() : nullptr;
    // Stays empty without a line; the unfolder tests it before each call.
    UnfoldProgress progress;
    if (line) {
        line->startStage(UnfoldingStage, 0, 0);
        progress = [line](size_t events) { line->setDone(static_cast<uint32_t>(events)); };
    }
    bool unfolded = readAndUnfold(path, prefix, summary, options.maxEvents, progress);
    // The callback holds this pointer, so the line goes only after unfolding, failed or not;
    // deleting null does nothing.
    delete line;
    return unfolded;
}

std::string maxEventsProblem(const char* value) {
    if (!value) return "option --max-events needs a number of events";
    return std::string("option --max-events needs a whole number of at least 1, not ") + value;
}

std::string summaryLine(const UnfoldSummary& summary) {
    // With 64-bit sizes the longest text is 41 fixed characters plus 20 + 20 + 10 digits, 91 in
    // all.
    char line[128];
    std::snprintf(line, sizeof line, "\nPrefix: %zu conditions, %zu events, %u cut-offs\n", summary.conditions,
                  summary.events, summary.cutOffs);
    return line;
}
