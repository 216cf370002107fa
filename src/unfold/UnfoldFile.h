#ifndef VEXIL_UNFOLD_UNFOLDFILE_H
#define VEXIL_UNFOLD_UNFOLDFILE_H

#include <cstddef>
#include <string>

#include "model/PrefixWriter.h"

// How far the unfolder may go.
struct UnfoldOptions {
    size_t maxEvents = 0;       // a larger prefix is an error; 0: no limit
    bool showProgress = false;  // the events so far on a progress line, when stderr is a terminal
};

// Size of an unfolded prefix, for the summary line.
struct UnfoldSummary {
    size_t conditions = 0;
    size_t events = 0;
    unsigned cutOffs = 0;
};

// Reads the STG in the .g file at path and computes its complete prefix.
// The reader's diagnostics and the unfolder's problem are reported through
// reportError / reportWarning. Returns false after an error; prefix and
// summary are then unspecified.
bool unfoldGFile(const char* path, PrefixDescription& prefix, UnfoldSummary& summary,
                 const UnfoldOptions& options = UnfoldOptions());

// The value of --max-events (null when the option came last): a whole number
// of at least 1 in decimal. False with the usage error in problem otherwise.
bool readMaxEvents(const char* value, size_t& maxEvents, std::string& problem);

// The summary line that follows a successful unfolding on the error stream.
std::string summaryLine(const UnfoldSummary& summary);

#endif
