#ifndef VEXIL_ENCODE_DEADLOCKCHECKER_H
#define VEXIL_ENCODE_DEADLOCKCHECKER_H

#include "encode/PrefixSatChecker.h"

// Models are the configurations at whose final marking no event is enabled:
// over a prefix without cut-offs, exactly the maximal configurations.
class DeadlockChecker : public PrefixSatChecker {
public:
    DeadlockChecker(const Prefix& prefix, unsigned solverNumber) : PrefixSatChecker(prefix, solverNumber) {}
    ~DeadlockChecker() override;
    void build(ClauseGroup g) override;

    // Every consumer of every preset condition of e (cut-offs and e included), sorted, each once.
    virtual void eventsSharingPreset(const Event* e, CheckerEventList& result);
    virtual void encodeDeadlock(ClauseGroup g);
    virtual void encodeMaximality(ClauseGroup g);

    // Events whose clauses another event's clauses imply: the later of two with
    // equal presets, and the one with the larger of two nested presets.
    void redundantDeadlockEvents(BitSet& redundant);
};

#endif
