#ifndef VEXIL_ANALYSIS_CONSISTENCY_H
#define VEXIL_ANALYSIS_CONSISTENCY_H

#include <cstdint>
#include <vector>

#include "analysis/CausalIndex.h"
#include "analysis/ConcurrencyRelation.h"

// The signal edges of the prefix's transitions, by transition index: the
// signal (the caller's numbering, 0 to count - 1; -1 for a dummy) and whether
// it is a rise.
struct SignalEdges {
    uint32_t count = 0;
    std::vector<int32_t> signalOf;
    std::vector<bool> rising;
};

// Per signal: whether it makes the STG of the prefix inconsistent, decided on
// the prefix alone. Signal x is consistent when one initial value v fits all
// of it: for every event e of x, v plus the number of x's events in [e] minus
// e is even for a rise and odd for a fall; no two events of x are concurrent;
// and every cut-off's local configuration holds as many events of x, modulo
// 2, as its correspondent's, so that the continuation after the cut-off sees
// the code it would see after the correspondent. Every firing sequence of a
// consistent STG then alternates x+ and x-, starting as v says.
std::vector<bool> inconsistentSignals(const CausalIndex& index, const ConcurrencyRelation& relation,
                                      const SignalEdges& edges);

#endif
