#ifndef VEXIL_APPLY_SETEFFECTS_H
#define VEXIL_APPLY_SETEFFECTS_H

#include <cstdint>
#include <string>
#include <vector>

#include "apply/EffectsTable.h"
#include "apply/GRewrite.h"
#include "apply/ReducedCheck.h"
#include "apply/ReductionText.h"
#include "apply/SignalCodes.h"
#include "model/StgNet.h"

// An original explored once, for the figures of any set of its reductions
// applied together: its state graph within the explicit limit, the signal
// values of its states, and its own figures.
struct EffectsBase {
    const StgNet* net = nullptr;
    const std::string* text = nullptr;  // the original's .g text, which the reductions rewrite
    RewriteFrame frame;                 // of that text, for each reduced net
    OriginalStates states;
    Signals signals;
    StateCodes codes;
    NetEffects before;
    CountRule rule = CountRule::Every;  // which markings count as states
    // Above the explicit limit the figures and checks come from BDDs, a whole
    // batch of sets at once (symbolicSetEffects), up to maxNodes nodes on
    // `threads` processes; states, signals and codes are then unused.
    bool symbolic = false;
    uint32_t maxNodes = 0;
    unsigned threads = 1;
};

// The transitions of the reduced net that the reductions delay, each once,
// in the order of the reductions.
std::vector<uint32_t> delayedIn(const StgNet& original, const StgNet& reduced,
                                const std::vector<AppliedReduction>& reductions);

// False with the reason when the original's graph is above maxStates
// (aboveLimit set), unsafe or not consistent.
bool prepareEffects(const StgNet& net, const std::string& text, uint64_t maxStates, CountRule rule,
                    EffectsBase& base, bool& aboveLimit, std::string& problem);

// The reduced net of the original with one new place per reduction of chosen.
void reducedNet(const EffectsBase& base, const std::vector<AppliedReduction>& chosen, StgNet& reduced);

// The figures of the net with every reduction of chosen applied together;
// afterKnown false when its graph is unsafe or above the limit (aboveLimit).
// The row's reduction is left empty and its check is not run.
EffectsRow setFigures(const EffectsBase& base, const std::vector<AppliedReduction>& chosen, bool& aboveLimit);

// A check's outcome as a row's verdict: undecided when the net is safe but
// neither the state graph nor the BDDs decide.
Verdict verdictOf(const CheckOutcome& outcome);

// The check of the same net, as a row's verdict.
Verdict setCheck(const EffectsBase& base, const std::vector<AppliedReduction>& chosen, size_t maxEvents = 0);

#endif
