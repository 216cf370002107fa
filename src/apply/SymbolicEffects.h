#ifndef VEXIL_APPLY_SYMBOLICEFFECTS_H
#define VEXIL_APPLY_SYMBOLICEFFECTS_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "apply/EffectsTable.h"
#include "apply/ReductionText.h"
#include "model/StgNet.h"
#include "report/ProgressLine.h"

// The default node limit of the BDD engine: about 20 bytes a node, and its caches.
const uint32_t DefaultMaxNodes = 20000000;

// The effects rows of nets whose state graph is above the explicit limit, from
// BDDs: the same figures, and the check on them where the BDDs stay within
// maxNodes (the safeness and the occurrences of the delayed transitions from
// the unfolding, on `threads` threads). A row whose BDDs outgrow the limit has
// no figures after, and its check is "undecided" as on the prefix; undecided
// counts them. The BDD engine is one per process: the rows are evaluated on
// up to `threads` processes forked once the original's BDDs are built (fewer
// when the memory would not hold that many at the node limit), each row on
// its own as in one process. False with the reason in problem (the original
// unsafe, inconsistent or above the node limit).
// Hooks, when set, run in the calling process: started once the original's
// figures are known, before any row; rowDone as each row is complete, in any order. progress is taken
// away while the worker processes are forked, and drawn again after.
struct SymbolicRun {
    uint32_t maxNodes = DefaultMaxNodes;
    CountRule rule = CountRule::Every;  // of the states and codes counted
    unsigned threads = 1;
    uint32_t undecided = 0;
    NetEffects before;  // the original's figures, once it is explored
    std::function<void(const NetEffects& before)> started;
    std::function<void(uint32_t row, const EffectsRow& done)> rowDone;
    ProgressLine* progress = nullptr;
};
bool symbolicEffects(const std::string& text, const StgNet& net, const std::vector<AppliedReduction>& reductions,
                     SymbolicRun& run, std::vector<EffectsRow>& rows, std::string& problem);

// The same for sets of reductions, each row the net with all of one set
// applied together; its check passes when every delayed transition of the
// set occurs and none is starved. A row's reduction is left empty.
bool symbolicSetEffects(const std::string& text, const StgNet& net,
                        const std::vector<std::vector<AppliedReduction>>& sets, SymbolicRun& run,
                        std::vector<EffectsRow>& rows, std::string& problem);

#endif
