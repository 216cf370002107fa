#ifndef VEXIL_APPLY_GOALREPORT_H
#define VEXIL_APPLY_GOALREPORT_H

#include <string>

#include "apply/GoalSearch.h"

// The goal search's answer in the effects table's forms. Each step is a row
// whose reduction is the one it adds and whose figures are those of all
// reductions up to it applied together. The table ends with a line on the
// chosen set, and, when codes in conflict remain, one on why no larger set
// lowers them, followed by the evidence of each code left (two shortest
// firing sequences, labels those of the original's transitions) where it is
// known; CSV has the rows alone; JSON is one object: "goal", "steps"
// (rows with the keys of --effects --format json), "result" (the same keys
// for the whole set, "reductions" its list) and "remaining", when codes in
// conflict remain, with the figures of the sentence and "conflicts", the
// evidence (null where not known).
std::string goalText(const GoalSettings& settings, const GoalOutcome& outcome, const std::string& format,
                     const std::vector<std::string>& labels);

// "2 reductions together: ..." or "no set of reductions is better than none: ...".
std::string goalSummary(const GoalOutcome& outcome);

// Why codes in conflict remain; empty when none do.
std::string goalRemaining(const GoalSettings& settings, const GoalOutcome& outcome);

#endif
