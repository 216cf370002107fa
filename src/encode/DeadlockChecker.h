#ifndef VEXIL_ENCODE_DEADLOCKCHECKER_H
#define VEXIL_ENCODE_DEADLOCKCHECKER_H

#include "encode/PrefixSatChecker.h"

// Models are the configurations at whose final marking no event is enabled:
// with cut-offs ignored, exactly the maximal configurations of the prefix.
class DeadlockChecker : public PrefixSatChecker {
public:
    DeadlockChecker(const Prefix& prefix, unsigned solverNumber, CutOffs cutOffs)
        : PrefixSatChecker(prefix, solverNumber, cutOffs) {}
    ~DeadlockChecker() override;
    void build(ClauseGroup g) override;

    // Every consumer of every preset condition of e (cut-offs and e included), sorted, each once.
    void eventsSharingPreset(const Event* e, CheckerEventList& result);
    void encodeDeadlock(ClauseGroup g);
    void encodeMaximality(ClauseGroup g);

    // Events whose clauses another event's clauses imply: the later of two with
    // equal presets, and the one with the larger of two nested presets.
    void redundantDeadlockEvents(BitSet& redundant);
};

#endif
