/*
 * Decides whether reductions hold together by exploring the net with all their places and testing
 * in turn for size, doubled tokens, new deadlocks and starvation. The first trouble found becomes
 * the problem, and the witnesses are dropped.
 */
#include "apply/ReductionPairs.h"

#include "apply/StateCheck.h"

JointVerdict checkJoint(const StgNet& original, const NetStates& states, const StgNet& reduced,
                        const std::vector<uint32_t>& delayed, uint64_t maxStates) {
    JointVerdict v;
    ReducedStates joint;
    Exploration e = exploreReduced(original, states, reduced, maxStates, joint);
    if (e == Exploration::TooLarge) {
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
