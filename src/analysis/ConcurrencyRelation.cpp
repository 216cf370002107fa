#include "analysis/ConcurrencyRelation.h"

#include <cstdlib>
#include <cstring>

#include "util/Memory.h"

int compareNodeIndex(const ConcurrencyNode* const& a, const ConcurrencyNode* const& b) {
    return a->index > b->index ? 1 : (a->index < b->index ? -1 : 0);
}

bool isNeighbour(const ConcurrencyNode* a, const ConcurrencyNode* b) {
    const GrowableArray<ConcurrencyNode*>& list = a->neighbours;
    uint32_t i = list.lowerBound(b, compareNodeIndex);
    return i < list.count && list[i] == b;
}

ConcurrencyRelation::ConcurrencyRelation(const CausalIndex& index) {
    const Prefix& prefix = index.prefix();
    const Net& net = *prefix.net;
    uint32_t n = net.transitionCount();
    nodes.reserve(n);
    for (uint32_t i = 0; i < n; i++) {
        ConcurrencyNode* node = new ConcurrencyNode();
        node->index = i;
        node->transition = net.transition(i);
        nodes.append(node);
    }

    ConcurrencyExplorer explorer(prefix);
    GrowableArray<ConcurrencyNode*> found;
    BitSet inFound(n);  // invariant: bit i set exactly when node i is in found
    GrowableArray<uint32_t> nodeOfEvent(prefix.eventCount());  // by event index
    for (uint32_t i = 0; i < prefix.eventCount(); i++) nodeOfEvent.append(prefix.event(i)->transition->number - 1);

    for (uint32_t k = 0; k < n; k++) {
        for (ConcurrencyNode* node : found) inFound.clear(node->index);
        found.clear();
        for (const Event* y : index.eventsOf(k)) {
            explorer.explore(y);
            for (uint32_t i = 0; i < nodeOfEvent.count; i++) {
                if (explorer.eventStatus(i) != 0 || inFound.test(nodeOfEvent[i])) continue;
                inFound.set(nodeOfEvent[i]);
                found.append(nodes[nodeOfEvent[i]]);
            }
        }
        nodes[k]->neighbours.appendAll(found);
        nodes[k]->neighbours.sort(compareNodeIndex);
    }
}

ConcurrencyRelation::~ConcurrencyRelation() { nodes.clearOwned(); }

uint32_t ConcurrencyRelation::edgeCount() const {
    uint64_t sum = 0;
    for (const ConcurrencyNode* node : nodes) sum += node->neighbours.count;
    return static_cast<uint32_t>(sum / 2);
}

// Appends one list per node: the indexes (number - 1) of its members.
template <class List>
static void appendIndexes(GrowableArray<uint32_t>& start, GrowableArray<uint32_t>& items, const List& list) {
    start.append(items.count);
    for (const Node* n : list) items.append(n->number - 1);
}

ConcurrencyExplorer::ConcurrencyExplorer(const Prefix& prefix) : prefix(prefix) {
    eventMarks = static_cast<int16_t*>(reallocOrDie(nullptr, sizeof(int16_t) * eventRoom));
    conditionMarks = static_cast<int16_t*>(reallocOrDie(nullptr, sizeof(int16_t) * conditionRoom));
    for (uint32_t i = 0; i < prefix.eventCount(); i++) {
        appendIndexes(presets.start, presets.items, prefix.event(i)->preset);
        appendIndexes(postsets.start, postsets.items, prefix.event(i)->postset);
    }
    presets.start.append(presets.items.count);
    postsets.start.append(postsets.items.count);
    for (uint32_t i = 0; i < prefix.conditionCount(); i++) {
        const Condition* c = prefix.condition(i);
        appendIndexes(consumers.start, consumers.items, c->consumers);
        producers.append(c->producer ? c->producer->number : 0);
    }
    consumers.start.append(consumers.items.count);
}

ConcurrencyExplorer::~ConcurrencyExplorer() {
    std::free(eventMarks);
    std::free(conditionMarks);
}

// Doubles room until it covers needed; the array keeps its capacity afterwards.
static void ensureRoom(int16_t*& marks, uint32_t& room, uint32_t needed) {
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

void ConcurrencyExplorer::explore(const Event* y) {
    reset();
    eventStack.append(y->number - 1);
    markPastAndConflicts();
    propagateExclusion();
    for (uint32_t k = postsets.start[y->number - 1]; k < postsets.start[y->number]; k++)
        conditionStack.append(postsets.items[k]);
    propagateExclusion();
}

// Marks the causal past of y, excluding every other consumer of a past
// condition and queueing the conditions those consumers produce.
void ConcurrencyExplorer::markPastAndConflicts() {
    while (!eventStack.empty()) {
        uint32_t e = eventStack.pop();
        if (eventMarks[e] > 0) continue;
        eventMarks[e] = mark;
        for (uint32_t k = presets.start[e]; k < presets.start[e + 1]; k++) {
            uint32_t c = presets.items[k];
            if (conditionMarks[c] > 0) continue;
            conditionMarks[c] = mark;
            for (uint32_t m = consumers.start[c]; m < consumers.start[c + 1]; m++) {
                uint32_t f = consumers.items[m];
                if (f == e || eventMarks[f] < 0) continue;
                eventMarks[f] = -mark;
                for (uint32_t n = postsets.start[f]; n < postsets.start[f + 1]; n++)
                    conditionStack.append(postsets.items[n]);
            }
            if (producers[c]) eventStack.append(producers[c] - 1);
        }
    }
}

// Excludes everything that causally follows a queued condition.
void ConcurrencyExplorer::propagateExclusion() {
    while (!conditionStack.empty()) {
        uint32_t c = conditionStack.pop();
        if (conditionMarks[c] < 0) continue;
        conditionMarks[c] = -mark;
        for (uint32_t m = consumers.start[c]; m < consumers.start[c + 1]; m++) {
            uint32_t f = consumers.items[m];
            if (eventMarks[f] != 0) continue;
            eventMarks[f] = -mark;
            for (uint32_t n = postsets.start[f]; n < postsets.start[f + 1]; n++)
                conditionStack.append(postsets.items[n]);
        }
    }
}
