#ifndef VEXIL_APPLY_REDUCTIONPAIRS_H
#define VEXIL_APPLY_REDUCTIONPAIRS_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "apply/Effects.h"
#include "apply/StateGraph.h"
#include "model/StgNet.h"

// Whether reductions that pass one by one can be applied together, decided
// on the state graph of the net that has all their places.
struct JointVerdict {
    bool decided = true;  // false: the reduced graph is above the limit
    std::string problem;  // empty when they can; "new deadlock", "O.x+ starves", ... when not
    bool figured = false; // when they can and the figures were asked for: those of the net with both
    NetEffects after{};
};

// reduced is the original with the places of the reductions added; delayed
// lists its transitions that the reductions delay. Delays that wait for each
// other in a cycle show as a new deadlock or as a starved transition.
JointVerdict checkJoint(const StgNet& original, const NetStates& states, const StgNet& reduced,
                        const std::vector<uint32_t>& delayed, uint64_t maxStates);

// Two rows of the effects table, numbered from 0 in output order, first < second.
struct RowPair {
    uint32_t first = 0, second = 0;
    JointVerdict verdict;
};

// Checks every two of the given rows (ascending), check(first, second) for
// first < second, on up to `threads` threads, and returns the pairs whose
// verdict names a problem, in row order. Only those are kept: memory follows
// the problems found, not the pairs checked. With compatible, the pairs
// without a problem whose verdict has figures go there, in row order.
std::vector<RowPair> pairsWithProblems(const std::vector<uint32_t>& rows, unsigned threads,
                                       const std::function<JointVerdict(uint32_t first, uint32_t second)>& check,
                                       std::vector<RowPair>* compatible = nullptr);

#endif
