#include "analysis/ConcurrencyRelation.h"

#include <cstdlib>
#include <cstring>

#include "analysis/RowBuilder.h"
#include "util/Memory.h"

namespace {

// Row e: the events in conflict with e, those that causally follow an event
// sharing a preset condition with an event of e's local configuration. Built
// producers first, as the union of the producers' rows and, for each preset
// condition, the futures of all its consumers, less e's own future. Only for a
// well-formed prefix: false when there is a causal cycle, or when the futures
// of two consumers of one condition meet (some local configuration then holds
// a conflict, and e would be in its own row); the explorer's walks define the
// relation for such files. On a well-formed prefix nothing in e's future is in
// a producer's row, so the subtraction removes exactly e's share of the rivals.
bool conflictRows(const CausalIndex& index, SetRows& rows) {
    const Prefix& prefix = index.prefix();
    const GrowableArray<uint32_t>& order = index.causalOrder();
    uint32_t n = prefix.eventCount();
    if (order.count != n) return false;
    const SetRows& futures = index.causalFutures();
    // The futures of each condition's consumers, for conditions with two or more.
    SetRows rivals;
    rivals.reset(prefix.conditionCount(), n);
    RowBuilder row(n);
    for (uint32_t i = 0; i < prefix.conditionCount(); i++) {
        const Condition* c = prefix.condition(i);
        if (c->consumers.count < 2) continue;
        row.clear();
        uint64_t sum = 0;
        for (const Event* f : c->consumers) {
            row.unite(futures, f->number - 1);
            sum += futures.count(f->number - 1);
        }
        if (row.count() != sum) return false;
        row.store(rivals, i);
    }
    rows.reset(n, n);
    for (uint32_t i : order) {
        const Event* e = prefix.event(i);
        row.clear();
        bool rivalled = false;
        for (const Condition* c : e->preset) {
            if (c->producer) row.unite(rows, c->producer->number - 1);
            if (c->consumers.count < 2) continue;
            row.unite(rivals, c->number - 1);
            rivalled = true;
        }
        if (rivalled) row.subtract(futures, i);
        row.store(rows, i);
    }
    return true;
}

}  // namespace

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
    rows.reset(n, n);

    // On a well-formed prefix the events concurrent with y are those outside
    // its local configuration, its causal future and its conflicts: exactly
    // the events the explorer leaves at status 0.
    SetRows conflicts;
    bool fromRows = conflictRows(index, conflicts);
    ConcurrencyExplorer* explorer = fromRows ? nullptr : new ConcurrencyExplorer(prefix);
    uint32_t events = prefix.eventCount();
    RowBuilder related(events), concurrent(events), neighbours(n);

    GrowableArray<uint32_t> found;
    GrowableArray<uint64_t> inFound = rows.emptyWords();  // invariant: bit i set exactly when i is in found
    GrowableArray<uint32_t> nodeOfEvent(events);  // by event index
    for (uint32_t i = 0; i < events; i++) nodeOfEvent.append(prefix.event(i)->transition->number - 1);
    auto add = [&](uint32_t f) {
        uint32_t t = nodeOfEvent[f];
        if (testBit(inFound.data, t)) return;
        setBit(inFound.data, t);
        found.append(t);
    };

    for (uint32_t k = 0; k < n; k++) {
        for (uint32_t i : found) inFound[i >> 6] = 0;
        found.clear();
        if (!fromRows) {
            for (const Event* y : index.eventsOf(k)) {
                explorer->explore(y);
                for (uint32_t i = 0; i < events; i++)
                    if (explorer->eventStatus(i) == 0) add(i);
            }
        } else {
            concurrent.clear();
            for (const Event* y : index.eventsOf(k)) {
                uint32_t r = y->number - 1;
                related.clear();
                related.unite(index.localConfigurations(), r);
                related.unite(index.causalFutures(), r);
                related.unite(conflicts, r);
                related.complement();
                concurrent.unite(related);
            }
            // The events concurrent with some event of k, each looked at once.
            concurrent.forEach(add);
        }
        // Sorting a long list costs more than reading the marks.
        if (found.count > rows.words() / 8) {
            rows.assign(k, inFound.data);
            continue;
        }
        found.sort(compareUnsigned);
        neighbours.clear();
        for (uint32_t i : found) neighbours.append(i);
        neighbours.store(rows, k);
    }
    rows.shrinkToFit();
    delete explorer;
}

ConcurrencyRelation::~ConcurrencyRelation() { nodes.clearOwned(); }

uint32_t ConcurrencyRelation::edgeCount() const {
    uint64_t sum = 0;
    for (uint32_t i = 0; i < rows.rowCount(); i++) sum += rows.count(i);
    return static_cast<uint32_t>(sum / 2);
}

void ConcurrencyRelation::neighboursOf(uint32_t index, GrowableArray<ConcurrencyNode*>& out) const {
    out.clear();
    out.reserve(rows.count(index));
    rows.forEach(index, [&](uint32_t i) { out.append(nodes[i]); });
}

// Appends one list: the indexes (number - 1) of the members.
template <class List>
static void appendIndexes(IndexLists& lists, const List& list) {
    lists.open();
    for (const Node* n : list) lists.items.append(n->number - 1);
}

ConcurrencyExplorer::ConcurrencyExplorer(const Prefix& prefix) : prefix(prefix) {
    eventMarks = static_cast<int8_t*>(reallocOrDie(nullptr, sizeof(int8_t) * eventRoom));
    conditionMarks = static_cast<int8_t*>(reallocOrDie(nullptr, sizeof(int8_t) * conditionRoom));
    for (uint32_t i = 0; i < prefix.eventCount(); i++) {
        appendIndexes(presets, prefix.event(i)->preset);
        appendIndexes(postsets, prefix.event(i)->postset);
    }
    presets.close();
    postsets.close();
    for (uint32_t i = 0; i < prefix.conditionCount(); i++) {
        const Condition* c = prefix.condition(i);
        appendIndexes(consumers, c->consumers);
        producers.append(c->producer ? c->producer->number : 0);
    }
    consumers.close();
}

ConcurrencyExplorer::~ConcurrencyExplorer() {
    std::free(eventMarks);
    std::free(conditionMarks);
}

// Doubles room until it covers needed; the array keeps its capacity afterwards.
static void ensureRoom(int8_t*& marks, uint32_t& room, uint32_t needed) {
    if (room >= needed) return;
    while (room < needed) room = room > UINT32_MAX / 2 ? UINT32_MAX : room * 2;
    marks = static_cast<int8_t*>(reallocOrDie(marks, sizeof(int8_t) * static_cast<size_t>(room)));
}

void ConcurrencyExplorer::reset() {
    ensureRoom(eventMarks, eventRoom, prefix.eventCount());
    ensureRoom(conditionMarks, conditionRoom, prefix.conditionCount());
    std::memset(eventMarks, 0, sizeof(int8_t) * prefix.eventCount());
    std::memset(conditionMarks, 0, sizeof(int8_t) * prefix.conditionCount());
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
        eventMarks[e] = InPast;
        for (uint32_t k = presets.start[e]; k < presets.start[e + 1]; k++) {
            uint32_t c = presets.items[k];
            if (conditionMarks[c] > 0) continue;
            conditionMarks[c] = InPast;
            for (uint32_t m = consumers.start[c]; m < consumers.start[c + 1]; m++) {
                uint32_t f = consumers.items[m];
                if (f == e || eventMarks[f] < 0) continue;
                eventMarks[f] = Excluded;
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
        conditionMarks[c] = Excluded;
        for (uint32_t m = consumers.start[c]; m < consumers.start[c + 1]; m++) {
            uint32_t f = consumers.items[m];
            if (eventMarks[f] != 0) continue;
            eventMarks[f] = Excluded;
            for (uint32_t n = postsets.start[f]; n < postsets.start[f + 1]; n++)
                conditionStack.append(postsets.items[n]);
        }
    }
}
