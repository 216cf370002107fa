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
    if (symbolic.exhausted()) {
        problem = above;
        return false;
    }
    if (!consistent) {
        problem = "the net is not consistent: no initial value of " + signal + " fits every transition of it";
        return false;
    }
    auto reducedBy = [&](const AppliedReduction& r, StgNet& reduced) {
        std::vector<std::string> places;
        std::vector<Diagnostic> messages;
        parseGText(rewriteGText(text, net, {r}, places), "reduced", reduced, messages);
    };
    // Safe (unfolded) and the delayed transition occurring, from the unfoldings, on the threads.
    enum Unfolded : char { Unsafe, Vanished, Occurs };
    std::vector<Unfolded> unfolded(reductions.size(), Unsafe);
    runParallel(static_cast<uint32_t>(reductions.size()), run.threads, [&](uint32_t i, unsigned) {
        StgNet reduced;
        reducedBy(reductions[i], reduced);
        PrefixDescription prefix;
        std::string why;
        if (!unfold(reduced, prefix, why)) return;
        unfolded[i] = Vanished;
        for (uint32_t label : prefix.eventLabels)
            if (reduced.transitions[label - 1] == net.transitions[reductions[i].delayed]) unfolded[i] = Occurs;
    });
    // The rows on forked copies of this process, which share the original's BDDs: the engine is one per process.
    struct Figures {
        NetEffects after;
        bool afterKnown, decided, deadlock, starved;
    };
    auto figuresOf = [&](uint32_t i) {
        Figures f{};
        StgNet reduced;
        reducedBy(reductions[i], reduced);
        f.afterKnown = symbolic.exploreReduced(reduced) == Exploration::Complete;
        if (f.afterKnown) f.after = symbolic.reducedEffects();
        f.afterKnown = f.afterKnown && !symbolic.exhausted();
        f.decided = f.afterKnown && symbolic.checkReduced({reductions[i].delayed}, f.deadlock, f.starved);
        return std::string(reinterpret_cast<const char*>(&f), sizeof f);
    };
    std::vector<std::string> figures;
    // Each worker may grow its table and caches to the node limit, about 26 bytes a node: no more workers than
    // the memory holds at that size.
    const uint64_t fit = std::max<uint64_t>(1, memoryBudget() / (uint64_t(run.maxNodes) * 26));
    const unsigned workers = static_cast<unsigned>(std::min<uint64_t>(run.threads, fit));
    auto rowName = [&](uint32_t i) { return reductions[i].text; };
    runForked(static_cast<uint32_t>(reductions.size()), workers, figuresOf, figures, rowName);
    rows.assign(reductions.size(), EffectsRow());
    run.undecided = 0;
    for (uint32_t i = 0; i < reductions.size(); i++) {
        Figures f;
        assert(figures[i].size() == sizeof f);
        std::memcpy(&f, figures[i].data(), sizeof f);
        EffectsRow& row = rows[i];
        row.reduction = reductions[i].text;
        row.before = before;
        row.afterKnown = f.afterKnown;
        row.after = f.after;
        if (unfolded[i] == Unsafe) row.check = "fails";
        else if (!f.decided) row.check = "undecided";
        else row.check = unfolded[i] == Occurs && !f.deadlock && !f.starved ? "passes" : "fails";
        run.undecided += unfolded[i] != Unsafe && !f.decided;
    }
    return true;
}
