/*
 * Computes one effects row per set of reductions by joining two independent results. An unfolding
 * of each reduced net, run on threads, tells whether it is safe and whether its delayed
 * transitions occur; the BDD engine, in forked workers, gives the figures and finds new deadlocks
 * and starvation. The original must be explored, found consistent and counted first, because every
 * row builds on those BDDs. Workers hand their figures back as bytes, and the calling process
 * turns them into verdicts.
 */
#include "apply/SymbolicEffects.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "apply/GRewrite.h"
#include "apply/SignalCodes.h"
#include "apply/SymbolicStates.h"
#include "unfold/GReader.h"
#include "unfold/Unfolder.h"
#include "util/ForkedWork.h"
#include "util/Memory.h"
#include "util/ThreadPool.h"

bool symbolicEffects(const std::string& text, const StgNet& net, const std::vector<AppliedReduction>& reductions,
                     SymbolicRun& run, std::vector<EffectsRow>& rows, std::string& problem) {
    // Each reduction becomes a set of its own, so two reductions give two rows, not one net with
    // both applied.
    std::vector<std::vector<AppliedReduction>> sets;
    for (const AppliedReduction& r : reductions) sets.push_back({r});
    return symbolicSetEffects(text, net, sets, run, rows, problem);
}

// On false, rows and run.before are left as they were. True only means that the original was
// handled: single rows may still be undecided.
bool symbolicSetEffects(const std::string& text, const StgNet& net,
                        const std::vector<std::vector<AppliedReduction>>& sets, SymbolicRun& run,
                        std::vector<EffectsRow>& rows, std::string& problem) {
    Signals signals = signalsOf(net);
    size_t largest = 2;  // the engine's slots for added places: two, or as many as a set needs
    for (const auto& set : sets) largest = std::max(largest, set.size());
    SymbolicStates symbolic(net, signals, run.maxNodes, static_cast<uint32_t>(largest));
    const std::string above = "the state graph needs more than " + std::to_string(run.maxNodes) + " BDD nodes (--max-nodes)";
    Exploration e = symbolic.explore();
    if (e != Exploration::Complete) {
        problem = e == Exploration::Unsafe ? "the net is not safe" : above;
        return false;
    }
    std::string signal;
    bool consistent = symbolic.consistent(signal);
    NetEffects before = consistent ? symbolic.originalEffects(run.rule) : NetEffects();
    // Tested before the consistency answer is used, since once nodes have run out that answer is
    // void as well.
    if (symbolic.exhausted()) {
        problem = above;
        return false;
    }
    if (!consistent) {
        problem = "the net is not consistent: no initial value of " + signal + " fits every transition of it";
        return false;
    }
    run.before = before;
    if (run.started) run.started(before);
    const RewriteFrame frame = rewriteFrame(text, net);
    // Reductions of one set may delay the same transition; it is listed once, by its number in the
    // original net, which is what checkReduced expects.
    auto delayedOf = [](const std::vector<AppliedReduction>& set) {
        std::vector<uint32_t> delayed;
        for (const AppliedReduction& r : set)
            if (std::find(delayed.begin(), delayed.end(), r.delayed) == delayed.end()) delayed.push_back(r.delayed);
        return delayed;
    };
    // Safe (unfolded) and the delayed transition occurring, from the unfoldings, on the threads.
    enum Unfolded : char { Unsafe, Vanished, Occurs };
    std::vector<Unfolded> unfolded(sets.size(), Unsafe);
    runParallel(static_cast<uint32_t>(sets.size()), run.threads, [&](uint32_t i, unsigned) {
        StgNet reduced = withPlaces(net, frame, sets[i]);
        PrefixDescription prefix;
        std::string why;
        // Returning early leaves the entry at its initial Unsafe.
        if (!unfold(reduced, prefix, why)) return;
        std::vector<bool> occurs(reduced.transitions.size(), false);
        // Event labels count transitions from 1, so label 3 marks occurs[2].
        for (uint32_t label : prefix.eventLabels) occurs[label - 1] = true;
        unfolded[i] = Occurs;
        // Matched by name, so the reduced net's numbering need not agree with the original's.
        for (uint32_t t = 0; t < reduced.transitions.size(); t++)
            for (uint32_t d : delayedOf(sets[i]))
                if (reduced.transitions[t] == net.transitions[d] && !occurs[t]) unfolded[i] = Vanished;
    });
    // The rows on forked copies of this process, which share the original's BDDs: the engine is one per process.
    struct Figures {
        NetEffects after;
        bool afterKnown, decided, deadlock, starved;
    };
    auto figuresOf = [&](uint32_t i) {
        Figures f{};
        StgNet reduced = withPlaces(net, frame, sets[i]);
        symbolic.runRow([&] {
            f = Figures{};
            f.afterKnown = symbolic.exploreReduced(reduced) == Exploration::Complete;
            if (f.afterKnown) f.after = symbolic.reducedEffects(run.rule);
            // Counting can run out of nodes even after a complete exploration, and the figures are
            // then void.
            f.afterKnown = f.afterKnown && !symbolic.exhausted();
            f.decided = f.afterKnown && symbolic.checkReduced(delayedOf(sets[i]), f.deadlock, f.starved);
        });
        // The bytes are copied back into the same struct in rowOf, so Figures must stay free of
        // pointers and owning members.
        return std::string(reinterpret_cast<const char*>(&f), sizeof f);
    };
    std::vector<std::string> figures;
    rows.assign(sets.size(), EffectsRow());
    run.undecided = 0;
    auto nameOf = [&](uint32_t i) {
        std::string name;
        for (const AppliedReduction& r : sets[i]) name += (name.empty() ? "" : "; ") + r.text;
        return name;
    };
    auto rowOf = [&](uint32_t i) {
        Figures f;
        assert(figures[i].size() == sizeof f);
        std::memcpy(&f, figures[i].data(), sizeof f);
        EffectsRow& row = rows[i];
        row.reduction = nameOf(i);
        row.before = before;
        row.afterKnown = f.afterKnown;
        row.after = f.after;
        // An unsafe net fails even without BDD figures and is not counted as undecided. A vanished
        // transition without a BDD decision still gives Undecided.
        if (unfolded[i] == Unsafe) row.check = Verdict::Fails;
        else if (!f.decided) row.check = Verdict::Undecided;
        else row.check = unfolded[i] == Occurs && !f.deadlock && !f.starved ? Verdict::Passes : Verdict::Fails;
        run.undecided += unfolded[i] != Unsafe && !f.decided;
        if (run.progress) run.progress->resume();  // the workers are forked by now
        if (run.rowDone) run.rowDone(i, row);
    };
    // Each worker may grow its table and caches to the node limit, about 26 bytes a node: no more workers than
    // the memory holds at that size.
    const uint64_t fit = std::max<uint64_t>(1, memoryBudget() / (uint64_t(run.maxNodes) * 26));
    // With 20000000 nodes a worker may take 520 MB, so a budget of 4000 MB allows 7 workers even
    // when 16 threads are asked for.
    const unsigned workers = static_cast<unsigned>(std::min<uint64_t>(run.threads, fit));
    if (run.progress) run.progress->pause();  // no thread of it across the fork
    runForked(static_cast<uint32_t>(sets.size()), workers, figuresOf, figures, rowOf, nameOf);
    if (run.progress) run.progress->resume();
    return true;
}
