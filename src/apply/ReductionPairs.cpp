/*
 * Decides whether reductions can stand together, by exploring the net that has all their places,
 * and runs such a decision over every two rows of a list. The pair loop receives the check as a
 * function and sorts verdicts only by whether they name a problem. Each first row is one parallel
 * item, and the results are joined once all items are done.
 */
#include "apply/ReductionPairs.h"

#include "apply/StateCheck.h"
#include "util/ThreadPool.h"

// Problems are tried in a fixed order, overflow of a new place, new deadlock, then starvation in
// the order of delayed, and only the first is named.
JointVerdict checkJoint(const StgNet& original, const NetStates& states, const StgNet& reduced,
                        const std::vector<uint32_t>& delayed, uint64_t maxStates) {
    JointVerdict v;
    ReducedStates joint;
    Exploration e = exploreReduced(original, states, reduced, maxStates, joint);
    if (e == Exploration::TooLarge) {
        // An undecided verdict also carries a problem text, so pairsWithProblems keeps such a
        // pair.
        v.decided = false;
        v.problem = "the state graph has more than " + std::to_string(maxStates) + " states";
        return v;
    }
    uint32_t dead;
    if (e == Exploration::Unsafe) v.problem = "a new place can hold two tokens";
    else if (firstNewDeadlock(states, joint, dead)) v.problem = "new deadlock";
    else
        for (uint32_t t : delayed) {
            Starvation starved;
            if (findStarvation(states, joint, t, starved)) {
                v.problem = reduced.transitions[t] + " starves";
                break;
            }
        }
    return v;
}

std::vector<RowPair> pairsWithProblems(const std::vector<uint32_t>& rows, unsigned threads,
                                       const std::function<JointVerdict(uint32_t, uint32_t)>& check,
                                       std::vector<RowPair>* compatible) {
    // One item per first row, with all the later ones: the longest are handed out first.
    std::vector<std::vector<RowPair>> found(rows.size()), together(compatible ? rows.size() : 0);
    // Item k writes only to found[k] and together[k], so the slots need no lock, but check itself
    // must bear concurrent calls. With rows {2,5,7}, item 0 checks (2,5) and (2,7), item 1 checks
    // (5,7) and item 2 nothing.
    runParallel(static_cast<uint32_t>(rows.size()), threads, [&](uint32_t k, unsigned) {
        for (size_t l = k + 1; l < rows.size(); l++) {
            JointVerdict v = check(rows[k], rows[l]);
            if (!v.problem.empty()) found[k].push_back({rows[k], rows[l], v});
            else if (compatible && v.figured) together[k].push_back({rows[k], rows[l], v});
        }
    });
    std::vector<RowPair> pairs;
    for (std::vector<RowPair>& some : found) {
        // Joining the slots by k restores row order whatever order the threads finished in.
        pairs.insert(pairs.end(), some.begin(), some.end());
        std::vector<RowPair>().swap(some);
    }
    for (const std::vector<RowPair>& some : together) compatible->insert(compatible->end(), some.begin(), some.end());
    return pairs;
}
