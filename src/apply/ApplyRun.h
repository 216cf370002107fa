#ifndef VEXIL_APPLY_APPLYRUN_H
#define VEXIL_APPLY_APPLYRUN_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "apply/EffectsStream.h"
#include "apply/ReducedCheck.h"
#include "apply/SetEffects.h"
#include "apply/ReductionText.h"
#include "model/StgNet.h"

struct ApplyOptions;

// The whole of vexil-apply: command line, reading, applying, checking and
// writing. Returns the exit status.
int runApply(int argc, char** argv);

// Checks the original's text reduced by the given reductions: line is
// "LABEL: outcome\n", and the result true when the check passes.
bool checkApplied(const std::string& label, const std::string& text, const StgNet& original,
                  const OriginalStates& states, const std::vector<AppliedReduction>& reductions, size_t maxEvents,
                  std::string& line);

// The net of a prefix file as .g text, its model named after the file without
// its folder and ".mci". False with the reason when the .g form cannot write it.
bool netOfPrefixFile(const char* path, std::string& text, std::string& problem);

// The --effects output for the options' format, sort and pairs: one row per
// reduction, from the state graphs, or from BDDs for an original or a reduced
// net above the limit, counted by the options' rule (--stable), and drawn
// with --plot. False after an error reported (a bad sort key, an original
// that is unsafe, too large or not consistent, a picture not drawn). With a
// sink the output goes to it instead of out: a row at a time as the rows are
// done (EffectsStream), or whole at the end with --sort or --pairs, which
// need every row first.
bool effectsOutput(const ApplyOptions& o, const std::string& text, const StgNet& net,
                   const std::vector<AppliedReduction>& reductions, std::string& out,
                   const TextSink& sink = TextSink());

#endif
