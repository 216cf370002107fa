#ifndef VEXIL_ANALYSIS_CONCURRENCYRELATION_H
#define VEXIL_ANALYSIS_CONCURRENCYRELATION_H

#include "analysis/CausalIndex.h"
#include "model/Prefix.h"
#include "util/BitSet.h"
#include "util/GrowableArray.h"
#include "util/IndexLists.h"

// A transition in the concurrency graph.
class ConcurrencyNode {
public:
    uint32_t index = 0;                // transition number - 1
    Transition* transition = nullptr;  // not owned
};

// Two transitions are neighbours when some of their events are concurrent in
// the prefix (cut-offs included). Symmetric; a node is its own neighbour under
// auto-concurrency. Node i is transition number i + 1. Each node's neighbours
// are one row over the transition indexes, runs or a bit row, whichever is
// smaller, so a dense relation takes a bit matrix and a sparse one its edges.
class ConcurrencyRelation {
public:
    GrowableArray<ConcurrencyNode*> nodes;  // owned, in net order

    // Builds the relation; its size is nodes.count and edgeCount().
    explicit ConcurrencyRelation(const CausalIndex& index);
    ~ConcurrencyRelation();
    ConcurrencyRelation(const ConcurrencyRelation&) = delete;
    ConcurrencyRelation& operator=(const ConcurrencyRelation&) = delete;

    ConcurrencyNode* nodeOf(const Transition* t) const { return nodes[t->number - 1]; }
    // Half the total number of neighbours, remainder dropped.
    uint32_t edgeCount() const;
    uint32_t degree(uint32_t index) const { return rows.count(index); }
    // The nodes with indexes a and b are neighbours.
    bool concurrent(uint32_t a, uint32_t b) const { return rows.contains(a, b); }
    // out becomes the neighbours of node index, ascending.
    void neighboursOf(uint32_t index, GrowableArray<ConcurrencyNode*>& out) const;

    size_t storageBytes() const { return rows.storageBytes(); }

private:
    SetRows rows;  // row i: the indexes of node i's neighbours
};

// Classifies every event against one event y. After explore(y): status
// InPast in y's local configuration (y included), Excluded in conflict with it
// or in its causal future, 0 exactly when concurrent with y.
class ConcurrencyExplorer {
public:
    static constexpr int8_t InPast = 1;
    static constexpr int8_t Excluded = -1;

    explicit ConcurrencyExplorer(const Prefix& prefix);
    ~ConcurrencyExplorer();
    ConcurrencyExplorer(const ConcurrencyExplorer&) = delete;
    ConcurrencyExplorer& operator=(const ConcurrencyExplorer&) = delete;

    void explore(const Event* y);
    int8_t eventStatus(uint32_t eventIndex) const { return eventMarks[eventIndex]; }

private:
    const Prefix& prefix;
    int8_t* eventMarks;      // by event index; capacity eventRoom
    int8_t* conditionMarks;  // by condition index, the same statuses; capacity conditionRoom
    uint32_t eventRoom = 1024;
    uint32_t conditionRoom = 1024;
    GrowableArray<uint32_t> eventStack;      // event indexes
    GrowableArray<uint32_t> conditionStack;  // condition indexes
    // The arcs of the prefix as indexes, copied once: the walks touch every
    // arc for every explored event, and compact arrays keep them in cache.
    // One list per event or condition, in the order of the prefix's lists.
    IndexLists presets, postsets, consumers;
    GrowableArray<uint32_t> producers;  // by condition index: producer number, 0 for none

    void reset();
    void markPastAndConflicts();
    void propagateExclusion();
};

#endif
