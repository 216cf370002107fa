/*
 * Fills one row per reduction with the effects before and after it and a verdict. The original net
 * is explored first, and its effects are shared by all rows. Each reduced net is then unfolded on
 * the worker threads, and a serial loop explores it again through the one shared SymbolicStates
 * object. The verdict combines both results.
 */
#include "apply/SymbolicEffects.h"

#include "apply/GRewrite.h"
#include "apply/SignalCodes.h"
#include "apply/SymbolicStates.h"
#include "unfold/GReader.h"
#include "unfold/Unfolder.h"
#include "util/ThreadPool.h"

bool symbolicEffects(const std::string& text, const StgNet& net, const std::vector<AppliedReduction>& reductions,
                     SymbolicRun& run, std::vector<EffectsRow>& rows, std::string& problem) {
    Signals signals = signalsOf(net);
    SymbolicStates symbolic(net, signals, run.maxNodes);
    const std::string above = "the state graph needs more than " + std::to_string(run.maxNodes) + " BDD nodes (--max-nodes)";
    Exploration e = symbolic.explore();
    if (e != Exploration::Complete) {
        problem = e == Exploration::Unsafe ? "the net is not safe" : above;
        return false;
    }
    std::string signal;
    bool consistent = symbolic.consistent(signal);
    NetEffects before = consistent ? symbolic.originalEffects() : NetEffects();
    // Tested before the consistency result, so that running out of nodes is reported as the limit
    // and not as an inconsistent net.
    if (symbolic.exhausted()) {
        problem = above;
        return false;
    }
    if (!consistent) {
        problem = "the net is not consistent: no initial value of " + signal + " fits every transition of it";
        return false;
    }
    // Applies r alone to the original text, so reductions do not build on one another.
    auto reducedBy = [&](const AppliedReduction& r, StgNet& reduced) {
        std::vector<std::string> places;
        std::vector<Diagnostic> messages;
        parseGText(rewriteGText(text, net, {r}, places), "reduced", reduced, messages);
    };
    // Safe (unfolded) and the delayed transition occurring, from the unfoldings, on the threads.
    enum Unfolded : char { Unsafe, Vanished, Occurs };
    // Unsafe is the starting value, so a failed unfolding can simply return. Each task writes only
    // its own element, so no lock is needed.
    std::vector<Unfolded> unfolded(reductions.size(), Unsafe);
    runParallel(static_cast<uint32_t>(reductions.size()), run.threads, [&](uint32_t i, unsigned) {
        StgNet reduced;
        reducedBy(reductions[i], reduced);
        PrefixDescription prefix;
        std::string why;
        if (!unfold(reduced, prefix, why)) return;
        unfolded[i] = Vanished;
        // Event labels count from 1, and the transition is matched by name because delayed is a
        // number in the original net.
        for (uint32_t label : prefix.eventLabels)
            if (reduced.transitions[label - 1] == net.transitions[reductions[i].delayed]) unfolded[i] = Occurs;
    });
    rows.assign(reductions.size(), EffectsRow());
    run.undecided = 0;
    for (uint32_t i = 0; i < reductions.size(); i++) {
        EffectsRow& row = rows[i];
        row.reduction = reductions[i].text;
        row.before = before;
        StgNet reduced;
        reducedBy(reductions[i], reduced);
        row.afterKnown = symbolic.exploreReduced(reduced) == Exploration::Complete;
        if (row.afterKnown) row.after = symbolic.reducedEffects();
        // Asked after reducedEffects, so that running out of nodes during that call also marks the
        // row as not known.
        row.afterKnown = row.afterKnown && !symbolic.exhausted();
        bool deadlock = false, starved = false;
        bool decided = row.afterKnown && symbolic.checkReduced({reductions[i].delayed}, deadlock, starved);
        // A failed unfolding settles the verdict even when the symbolic side ran out, so such a
        // row is not counted as undecided. A vanished transition fails only once the symbolic
        // check has decided; until then the row stays undecided.
        if (unfolded[i] == Unsafe) row.check = "fails";
        else if (!decided) row.check = "undecided";
        else row.check = unfolded[i] == Occurs && !deadlock && !starved ? "passes" : "fails";
        run.undecided += unfolded[i] != Unsafe && !decided;
    }
    return true;
}
