/*
 * Derives from the events of a prefix which transitions can occur concurrently. For each
 * transition the constructor explores the events grouped under it, and the transitions of events
 * left unmarked become its neighbours. An exploration gives the causal past positive marks, events
 * in conflict or in the future negative ones, and leaves 0 for the concurrent rest. The explorer
 * reuses its mark arrays and stacks, so a result lasts only until the next explore.
 */
#include "reduce/ConcurrencyRelation.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "reduce/PrefixQueries.h"
#include "util/Memory.h"

// Compares instead of subtracting, since an unsigned difference wraps: 0 - 1 would not come out
// negative.
int compareNodeIndex(const ConcurrencyNode* const& a, const ConcurrencyNode* const& b) {
    return a->index > b->index ? 1 : (a->index < b->index ? -1 : 0);
}

// Binary search, valid only while a's neighbours are sorted by index, as the constructor leaves
// them.
bool isNeighbour(const ConcurrencyNode* a, const ConcurrencyNode* b) {
    const GrowableArray<ConcurrencyNode*>& list = a->neighbours;
    uint32_t i = list.lowerBound(b, compareNodeIndex);
    return i < list.count && list[i] == b;
}

ConcurrencyRelation::ConcurrencyRelation(const Prefix& prefix) {
    const Net& net = *prefix.net;
    uint32_t n = net.transitionCount();
    nodes.reserve(n);
    for (uint32_t i = 0; i < n; i++) {
        ConcurrencyNode* node = new ConcurrencyNode();
        node->index = i;
        node->transition = net.transition(i);
        nodes.append(node);
    }

    GrowableArray<EventList*> groups;  // owned
    eventsByTransition(prefix, true, groups);
    ConcurrencyExplorer explorer(prefix);
    GrowableArray<ConcurrencyNode*> found;
    BitSet inFound(n);  // invariant: bit i set exactly when node i is in found

    for (uint32_t k = 0; k < n; k++) {
        // The old list tells which bits to clear, so this must come before found.clear().
        for (ConcurrencyNode* node : found) inFound.clear(node->index);
        found.clear();
        for (Event* y : *groups[k]) {
            explorer.explore(y);
            for (uint32_t i = 0; i < prefix.eventCount(); i++) {
                if (explorer.eventStatus(i) != 0) continue;
                ConcurrencyNode* node = nodes[prefix.event(i)->transition->number - 1];
                if (inFound.test(node->index)) continue;
                inFound.set(node->index);
                found.append(node);
            }
        }
        nodes[k]->neighbours.appendAll(found);
        nodes[k]->neighbours.sort(compareNodeIndex);
    }
    groups.clearOwned();
    std::fprintf(stderr, "\nConcurrency relation: |V|=%u |E|=%u", nodes.count, edgeCount());
}

ConcurrencyRelation::~ConcurrencyRelation() { nodes.clearOwned(); }

// An edge held in the lists of both its ends counts twice: three mutually concurrent transitions
// have 2 + 2 + 2 entries, so 3 edges. The sum is 64 bits wide because it may pass 32 bits before
// it is halved.
uint32_t ConcurrencyRelation::edgeCount() const {
    uint64_t sum = 0;
    for (const ConcurrencyNode* node : nodes) sum += node->neighbours.count;
    return static_cast<uint32_t>(sum / 2);
}

ConcurrencyExplorer::ConcurrencyExplorer(const Prefix& prefix) : prefix(prefix) {
    eventMarks = static_cast<int16_t*>(reallocOrDie(nullptr, sizeof(int16_t) * eventRoom));
    conditionMarks = static_cast<int16_t*>(reallocOrDie(nullptr, sizeof(int16_t) * conditionRoom));
}

ConcurrencyExplorer::~ConcurrencyExplorer() {
    std::free(eventMarks);
    std::free(conditionMarks);
}

// Doubles room until it covers needed; the array keeps its capacity afterwards.
static void ensureRoom(int16_t*& marks, uint32_t& room, uint32_t needed) {
    // Past this test room must not be 0, which doubling never raises; 100 with 250 needed grows to
    // 400.
    if (room >= needed) return;
    while (room < needed) room = room > UINT32_MAX / 2 ? UINT32_MAX : room * 2;
    marks = static_cast<int16_t*>(reallocOrDie(marks, sizeof(int16_t) * static_cast<size_t>(room)));
}

void ConcurrencyExplorer::reset() {
    ensureRoom(eventMarks, eventRoom, prefix.eventCount());
    ensureRoom(conditionMarks, conditionRoom, prefix.conditionCount());
    std::memset(eventMarks, 0, sizeof(int16_t) * prefix.eventCount());
    std::memset(conditionMarks, 0, sizeof(int16_t) * prefix.conditionCount());
    eventStack.clear();
    conditionStack.clear();
}

// The walk through the past only goes backwards, so y's own postset is queued separately to
// exclude its future. If y and z both consume c, then y and c end positive, z and its followers
// negative.
void ConcurrencyExplorer::explore(const Event* y) {
    reset();
    eventStack.append(y);
    markPastAndConflicts();
    propagateExclusion();
    for (Condition* c : y->postset) conditionStack.append(c);
    propagateExclusion();
}

// Marks the causal past of y, excluding every other consumer of a past
// condition and queueing the conditions those consumers produce.
void ConcurrencyExplorer::markPastAndConflicts() {
    while (!eventStack.empty()) {
        const Event* e = eventStack.pop();
        if (eventMarks[e->number - 1] > 0) continue;
        eventMarks[e->number - 1] = mark;
        for (Condition* c : e->preset) {
            if (conditionMarks[c->number - 1] > 0) continue;
            conditionMarks[c->number - 1] = mark;
            for (Event* f : c->consumers) {
                // An event already excluded had its postset queued at that moment.
                if (f == e || eventMarks[f->number - 1] < 0) continue;
                eventMarks[f->number - 1] = -mark;
                for (Condition* d : f->postset) conditionStack.append(d);
            }
            // A condition without a producer is initially marked, so the walk back ends there.
            if (c->producer) eventStack.append(c->producer);
        }
    }
}

// Excludes everything that causally follows a queued condition.
void ConcurrencyExplorer::propagateExclusion() {
    while (!conditionStack.empty()) {
        Condition* c = conditionStack.pop();
        if (conditionMarks[c->number - 1] < 0) continue;
        conditionMarks[c->number - 1] = -mark;
        for (Event* f : c->consumers) {
            // Leaves the marks of the past intact and expands no excluded event twice.
            if (eventMarks[f->number - 1] != 0) continue;
            eventMarks[f->number - 1] = -mark;
            for (Condition* d : f->postset) conditionStack.append(d);
        }
    }
}
