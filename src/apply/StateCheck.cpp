/*
 * Compares a reduced graph with the original by looking up the original state behind each reduced
 * one. Both searches scan the states in ascending number, so the first hit is also a nearest one.
 */
#include "apply/StateCheck.h"

#include "apply/StateQueries.h"

bool firstNewDeadlock(const NetStates& original, const ReducedStates& reduced, uint32_t& state) {
    for (uint32_t r = 0; r < reduced.graph.stateCount(); r++)
        if (reduced.graph.isDead(r) && !original.graph.isDead(reduced.original[r])) {
            state = r;
            return true;
        }
    return false;
}

bool findStarvation(const NetStates& original, const ReducedStates& reduced, uint32_t t, Starvation& found) {
    // The two graphs number transitions differently, so t is translated for the original.
    std::vector<bool> couldFire = canFire(original.graph, reduced.originalTransition[t]);
    std::vector<bool> canStillFire = canFire(reduced.graph, t);
    for (uint32_t r = 0; r < reduced.graph.stateCount(); r++) {
        if (canStillFire[r] || !couldFire[reduced.original[r]]) continue;
        found = Starvation();
        found.transition = t;
        found.sequence = pathTo(reduced.graph, r);
        if (!lassoFrom(reduced.graph, r, found.lead, found.cycle)) found.lead.clear();
        return true;
    }
    return false;
}
