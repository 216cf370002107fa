#ifndef VEXIL_APPLY_GOALSEARCH_H
#define VEXIL_APPLY_GOALSEARCH_H

#include <cstdint>
#include <string>
#include <vector>

#include "apply/ConflictEvidence.h"
#include "apply/SetEffects.h"

// What the designer wants of the reduced net. Conflicts: fewest codes in
// conflict, then fewest concurrent pairs removed, then most states kept.
// States: fewest states, then fewest concurrent pairs removed, then fewest
// codes in conflict. At equal figures the smaller set wins, then the one whose
// reductions come first in text order.
enum class Goal { Conflicts, States };

struct GoalSettings {
    Goal goal = Goal::Conflicts;
    uint32_t beam = 32;          // sets kept after each step, the best first
    uint32_t maxReductions = 4;  // the most reductions a set may have
    unsigned jobs = 0;           // threads; 0: one per hardware thread
    size_t maxEvents = 0;        // of each unfolding; 0: no limit
};

// One step of the way to the chosen set: the reduction it adds, and the row
// of all reductions up to it applied together (its check passes).
struct GoalStep {
    AppliedReduction added;
    EffectsRow row;
};

struct GoalOutcome {
    std::vector<GoalStep> steps;  // the chosen set, one reduction a step; empty when no set is better than none
    EffectsRow result;            // all of them applied together; the original's own figures without steps
    std::vector<EffectsRow> sets; // every set checked, with figures, in the order met (no reduction named)
    uint64_t evaluated = 0;       // sets whose figures were computed
    uint64_t checked = 0;         // sets whose check ran
    // The sets one reduction larger than the chosen one: how many there are,
    // how many of them have fewer codes in conflict but fail their check (or
    // were left undecided), and whether the chosen set is as large as allowed.
    uint32_t extensions = 0, fewerButFailing = 0;
    bool atLimit = false;
    // The codes still in conflict after the chosen set, each with two
    // shortest firing sequences to states that share it and enable different
    // non-input signals; known on the state graph, every marking counted.
    bool evidenceKnown = false;
    std::vector<CodeConflict> evidence;
};

// A beam search over sets of reductions. Every set's candidates are the
// reductions given, or, without them, those vexil lists for the original and
// for the net reduced by the set (a reduction changes what else is valid);
// each set is checked as a whole against the original (safe, no new
// deadlock, every delayed transition occurs and is never starved). Sets of
// each size are ranked by the goal; the best `beam` that pass are extended.
// The outcome does not depend on the threads. False with the reason when the
// original cannot be unfolded.
bool searchGoal(const EffectsBase& base, const std::vector<AppliedReduction>& given, const GoalSettings& settings,
                GoalOutcome& outcome, std::string& problem);

// Whether row a is better than row b for the goal (both with figures).
bool betterForGoal(Goal goal, const EffectsRow& a, const EffectsRow& b);

#endif
