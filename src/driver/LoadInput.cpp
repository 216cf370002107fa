/*
 * Chooses where the prefix comes from: an STG is unfolded in memory, "-" is read from the standard
 * input, and anything else is loaded by path. The STG test comes first, so with --stg a "-" goes
 * to the unfolder.
 */
#include "driver/LoadInput.h"

#include <cstring>
#include <utility>

#include "model/Labels.h"
#include "model/PrefixReader.h"
#include "report/ErrorStream.h"
#include "report/Messages.h"
#include "unfold/UnfoldFile.h"
#include "util/StandardInput.h"

namespace {

bool isStgPath(const char* path) {
    size_t length = std::strlen(path);
    // The length test keeps the pointer from falling before the start of a shorter path.
    return length >= 2 && !std::strcmp(path + length - 2, ".g");
}

// What "vexil-unfold path x.mci && vexil x.mci" reads, without the file; on
// a terminal the events so far show until the summary line.
Prefix* unfoldAndLoad(const RunOptions& run) {
    PrefixDescription description;
    UnfoldSummary summary;
    UnfoldOptions options;
    options.showProgress = run.progress;
    options.maxEvents = run.maxEvents;
    if (!unfoldGFile(run.path, description, summary, options)) return nullptr;
    if (!run.quiet) writeErrorStream(summaryLine(summary));
    Prefix* prefix = buildPrefix(std::move(description));
    // Skipped after an error, yet the prefix is still returned: callers must check ErrorLevel, not
    // just for null, and release it.
    if (ErrorLevel < 2) interpretLabels(*prefix);
    return prefix;
}

}  // namespace

bool readsStg(const RunOptions& options) { return options.stg || isStgPath(options.path); }

Prefix* loadInput(const RunOptions& options) {
    if (readsStg(options)) return unfoldAndLoad(options);
    if (!std::strcmp(options.path, "-")) {
        std::string reason;
        if (standardInputReadable(reason)) return loadPrefixStream(stdin, options.path);
        reportError("cannot read -: %s", reason.c_str());
        return nullptr;
    }
    return loadPrefix(options.path);
}
