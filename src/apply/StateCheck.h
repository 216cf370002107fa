#ifndef VEXIL_APPLY_STATECHECK_H
#define VEXIL_APPLY_STATECHECK_H

#include <cstdint>
#include <vector>

#include "apply/StateGraph.h"

// The first new deadlock in breadth-first order, so one at the end of a
// shortest firing sequence: a dead state of the reduced graph whose original
// state is not dead. False when there is none.
bool firstNewDeadlock(const NetStates& original, const ReducedStates& reduced, uint32_t& state);

// A reachable state of the reduced net from which t can never fire again
// although the original, in its state, could still fire t.
struct Starvation {
    uint32_t transition = 0;          // t, numbered as in the reduced net
    std::vector<uint32_t> sequence;   // a shortest firing sequence to such a state
    std::vector<uint32_t> lead;       // from there to the nearest state on a cycle
    std::vector<uint32_t> cycle;      // a shortest cycle through that state; empty when only dead states follow
};

// Whether t, a transition of the reduced net, is starved somewhere; the first
// starving state in breadth-first order is described in found.
bool findStarvation(const NetStates& original, const ReducedStates& reduced, uint32_t t, Starvation& found);

#endif
