#ifndef VEXIL_APPLY_UNSAFEWITNESS_H
#define VEXIL_APPLY_UNSAFEWITNESS_H

#include <cstdint>
#include <string>
#include <vector>

#include "apply/ReducedCheck.h"
#include "apply/StateGraph.h"
#include "model/StgNet.h"

// The shortest firing sequence of the reduced net, through safe markings
// only, after which firing `transition` puts a second token into `place`
// (both numbered as in the reduced net; the place one the original does not
// have). The reduced states are derived from the original's complete graph,
// as exploreReduced derives them. False when no such firing is reached within
// maxStates states.
bool shortestOverflow(const StgNet& original, const NetStates& originalStates, const StgNet& reduced,
                      uint32_t transition, uint32_t place, uint64_t maxStates, std::vector<uint32_t>& sequence);

// The transition and the place of the unfolder's "the net is not safe: firing
// T can put a second token in place P", by their numbers in the net; false
// for any other problem.
bool overflowNamed(const StgNet& net, const std::string& problem, uint32_t& transition, uint32_t& place);

// For a check that found the reduced net unsafe: the shortest sequence to the
// firing the unfolder named, when the original's graph is complete and the
// reduced one reaches it within the limit.
void witnessUnsafe(const StgNet& original, const OriginalStates& states, const StgNet& reduced, CheckOutcome& outcome);

#endif
