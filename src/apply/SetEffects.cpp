/*
 * Prepares an original net once and then gives figures and verdicts for any set of its reductions
 * applied together. prepareEffects must succeed first: it fills the base with the state graph,
 * signal values and own figures that setFigures reads. Each later call builds its own reduced net
 * from the base and leaves the base unchanged.
 */
#include "apply/SetEffects.h"

#include <algorithm>

#include "apply/GRewrite.h"

// The delayed numbers in the reductions belong to the original, so they are translated by label
// into the reduced net's numbering.
std::vector<uint32_t> delayedIn(const StgNet& original, const StgNet& reduced,
                                const std::vector<AppliedReduction>& reductions) {
    std::vector<uint32_t> delayed;
    for (const AppliedReduction& r : reductions)
        for (uint32_t t = 0; t < reduced.transitions.size(); t++)
            if (reduced.transitions[t] == original.transitions[r.delayed] &&
                std::find(delayed.begin(), delayed.end(), t) == delayed.end())
                delayed.push_back(t);  // each delayed transition once
    return delayed;
}

bool prepareEffects(const StgNet& net, const std::string& text, uint64_t maxStates, CountRule rule,
                    EffectsBase& base, bool& aboveLimit, std::string& problem) {
    // Only pointers are kept, so net and text must outlive base.
    base.net = &net;
    base.rule = rule;
    base.text = &text;
    base.frame = rewriteFrame(text, net);
    base.states = exploreOriginal(net, maxStates);
    aboveLimit = base.states.exploration == Exploration::TooLarge;
    if (base.states.exploration != Exploration::Complete) {
        problem = aboveLimit ? "the state graph has more than " + std::to_string(maxStates) + " states (--max-states)"
                             : "the net is not safe";
        return false;
    }
    // The steps from here on walk the graph's edges and need it complete, hence the return above.
    base.signals = signalsOf(net);
    std::string signal;
    if (!stateCodes(base.states.states.graph, base.signals, base.codes, signal)) {
        problem = "the net is not consistent: no initial value of " + signal + " fits every transition of it";
        return false;
    }
    base.before = effectsOf(base.states.states, base.codes, base.signals, rule);
    return true;
}

// An unsafe net fails even though no state graph decided it; only a safe one can be undecided.
Verdict verdictOf(const CheckOutcome& outcome) {
    return outcome.passed() ? Verdict::Passes : outcome.safe && !outcome.byStates ? Verdict::Undecided : Verdict::Fails;
}

void reducedNet(const EffectsBase& base, const std::vector<AppliedReduction>& chosen, StgNet& reduced) {
    reduced = withPlaces(*base.net, base.frame, chosen);
}

EffectsRow setFigures(const EffectsBase& base, const std::vector<AppliedReduction>& chosen, bool& aboveLimit) {
    EffectsRow row;
    row.before = base.before;
    StgNet reduced;
    reducedNet(base, chosen, reduced);
    ReducedStates after;
    Exploration e = exploreReduced(*base.net, base.states.states, reduced, base.states.maxStates, after);
    row.afterKnown = e == Exploration::Complete;
    aboveLimit = e == Exploration::TooLarge;
    // No codes are computed for the reduced graph: after.original maps each of its states to an
    // original state, which base.codes covers.
    if (row.afterKnown) row.after = effectsOf(after, base.codes, base.signals, base.rule);
    return row;
}

Verdict setCheck(const EffectsBase& base, const std::vector<AppliedReduction>& chosen, size_t maxEvents) {
    StgNet reduced;
    reducedNet(base, chosen, reduced);
    CheckOutcome outcome = checkReducedNet(*base.net, base.states, reduced, delayedIn(*base.net, reduced, chosen),
                                           maxEvents);
    return verdictOf(outcome);
}
