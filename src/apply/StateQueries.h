#ifndef VEXIL_APPLY_STATEQUERIES_H
#define VEXIL_APPLY_STATEQUERIES_H

#include <cstdint>
#include <vector>

#include "apply/StateGraph.h"

// Per state: whether some path from it fires transition t.
std::vector<bool> canFire(const StateGraph& g, uint32_t t);

// The transitions of the shortest firing sequence from the initial state to s.
std::vector<uint32_t> pathTo(const StateGraph& g, uint32_t s);

// A shortest way from s into a cycle: lead goes from s to the nearest state
// that lies on a cycle, cycle is a shortest cycle through that state. False
// when no cycle can be reached from s (every path from it ends in a dead
// state).
bool lassoFrom(const StateGraph& g, uint32_t s, std::vector<uint32_t>& lead, std::vector<uint32_t>& cycle);

#endif
