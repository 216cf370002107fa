#ifndef VEXIL_UNFOLD_UNFOLDFILE_H
#define VEXIL_UNFOLD_UNFOLDFILE_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "model/PrefixWriter.h"
#include "util/OptionTable.h"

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

// The values of --max-events, in the three programs' option tables.
constexpr NumberRange MaxEventsRange = {1, SIZE_MAX};

// The usage error of a --max-events value out of MaxEventsRange; value is
// null when the option came last.
std::string maxEventsProblem(const char* value);

// The summary line that follows a successful unfolding on the error stream.
std::string summaryLine(const UnfoldSummary& summary);

#endif
