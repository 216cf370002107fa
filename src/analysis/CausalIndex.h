#ifndef VEXIL_ANALYSIS_CAUSALINDEX_H
#define VEXIL_ANALYSIS_CAUSALINDEX_H

#include <cassert>
#include <cstddef>

#include "analysis/PrefixQueries.h"
#include "analysis/SetRows.h"
#include "util/IndexLists.h"

// The causal structure of a loaded prefix, computed once: the events of each
// transition, the cut-off events, and per event its local configuration, its
// causal future and the transitions with an odd number of events in its local
// configuration. Rows are indexed by event index (number - 1) and hold event
// or transition indexes. Read-only after construction, so any number of
// threads may query it.
class CausalIndex {
public:
    explicit CausalIndex(const Prefix& prefix);
    ~CausalIndex();
    CausalIndex(const CausalIndex&) = delete;
    CausalIndex& operator=(const CausalIndex&) = delete;

    const Prefix& prefix() const { return *source; }
    uint32_t eventCount() const { return pasts.rowCount(); }
    // The events of the transition with that index, cut-offs included, in prefix order.
    const EventList& eventsOf(uint32_t transitionIndex) const {
        assert(transitionIndex < groups.count);
        return *groups[transitionIndex];
    }
    const EventList& eventsOf(const Transition* t) const { return eventsOf(t->number - 1); }
    // The events for which isCutOff held at construction, in prefix order.
    const EventList& cutOffs() const { return cutOffList; }
    // Positions in cutOffs(), ascending, of the cut-offs with a correspondent
    // (an event or the initial configuration) that concern the transition with
    // that index: the cut-off is an event of it, or its correspondent is, or
    // the numbers of its events in the cut-off's local configuration and in
    // the correspondent's differ in parity. A search meets every other
    // cut-off as an empty parity row.
    void cutOffsConcerning(uint32_t transitionIndex, const uint32_t*& begin, const uint32_t*& end) const {
        assert(transitionIndex < concerning.count());
        begin = concerning.begin(transitionIndex);
        end = concerning.end(transitionIndex);
    }

    // Row e: the indexes of the events of e's local configuration (e included).
    const SetRows& localConfigurations() const { return pasts; }
    // Row e: the indexes of the events that causally follow e (e included).
    const SetRows& causalFutures() const { return futures; }
    // Row e: the indexes of the transitions with an odd number of events in
    // e's local configuration.
    const SetRows& oddTransitions() const { return parities; }

    // Every event index once, each after the producers of its preset; empty
    // when the prefix has a causal cycle (a malformed file).
    const GrowableArray<uint32_t>& causalOrder() const { return producersFirst; }

    // f causally precedes or equals e.
    bool precedes(const Event* f, const Event* e) const { return pasts.contains(e->number - 1, f->number - 1); }

    size_t storageBytes() const;

private:
    const Prefix* source;
    GrowableArray<EventList*> groups;  // owned, by transition index
    EventList cutOffList;
    GrowableArray<uint32_t> producersFirst;
    SetRows pasts, futures, parities;
    IndexLists concerning;  // by transition index

    void buildParities();
    void buildConcerning();
};

#endif
