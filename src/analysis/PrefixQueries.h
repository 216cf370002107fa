#ifndef VEXIL_ANALYSIS_PREFIXQUERIES_H
#define VEXIL_ANALYSIS_PREFIXQUERIES_H

#include "model/Prefix.h"
#include "util/BitSet.h"
#include "util/GrowableArray.h"

// Queries over the prefix and its net. Lists hold non-owning references;
// "sorted" always means ascending by number.

typedef GrowableArray<Event*> EventList;
typedef GrowableArray<Transition*> TransitionList;

// groups[i] becomes the list of events of the transition with index i, in
// prefix order; cut-off events are left out unless includeCutOffs. The
// lists are owned by groups: previous ones are deleted here, and the caller
// releases the new ones with groups.clearOwned().
void eventsByTransition(const Prefix& prefix, bool includeCutOffs, GrowableArray<EventList*>& groups);

// Bit i set when the transition with index i has no event, cut-offs counted.
void deadTransitions(const Prefix& prefix, BitSet& dead);

// Replaces the events by their causal past (inclusive), sorted; scratch
// marks the result by event index.
void localConfiguration(const Prefix& prefix, EventList& events, BitSet& scratch);

// Replaces the events by their causal future (inclusive), sorted; marks
// holds the result by event index.
void causalFuture(const Prefix& prefix, EventList& events, BitSet& marks);

// The output transitions of the output places of x, sorted, each once.
void postPostSet(const Transition* x, TransitionList& result);

// Replaces the transitions by the non-dummy transitions reached from them
// through dummy transitions, sorted. Each dummy is expanded once, so dummy
// cycles end.
void dummyClosure(TransitionList& transitions, const Net& net);

// Some transition of the dummy closure of the list has an input signal.
bool reachesInput(const TransitionList& transitions, const Net& net);

// Bit i set when reachesInput holds for the transition with index i alone:
// one backward walk from the inputs through the dummies before them.
void transitionsReachingInput(const Net& net, BitSet& reaching);

// A list of transitions without repetitions. Invariant: bit n of members is
// set exactly when the transition with number n is in list.
class UniqueList {
public:
    TransitionList list;
    BitSet members;  // width: transition count + 1, so numbers index directly

    explicit UniqueList(const Net& net);
    bool contains(const Transition* t) const { return members.test(t->number); }
    void add(Transition* t);
    // Appends, in order, every transition not yet in the list.
    void add(const TransitionList& transitions);
};

#endif
