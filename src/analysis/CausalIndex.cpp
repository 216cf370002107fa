#include "analysis/CausalIndex.h"

#include <cassert>

#include "analysis/RowBuilder.h"

namespace {

// Per event, the events one arc away, as indexes.
typedef IndexLists Arcs;

Arcs producerArcs(const Prefix& prefix) {
    Arcs arcs;
    for (uint32_t i = 0; i < prefix.eventCount(); i++) {
        arcs.open();
        for (const Condition* c : prefix.event(i)->preset)
            if (c->producer) arcs.items.append(c->producer->number - 1);
    }
    arcs.close();
    return arcs;
}

Arcs consumerArcs(const Prefix& prefix) {
    Arcs arcs;
    for (uint32_t i = 0; i < prefix.eventCount(); i++) {
        arcs.open();
        for (const Condition* c : prefix.event(i)->postset)
            for (const Event* f : c->consumers) arcs.items.append(f->number - 1);
    }
    arcs.close();
    return arcs;
}

// Row e = e and everything reachable from it along the arcs, each row made
// from its successors' rows after them (depth-first postorder). Returns false,
// leaving the rows unfinished, when the arcs have a cycle. order receives the
// events in the order their rows were made.
bool closeAcyclic(const Arcs& arcs, SetRows& rows, GrowableArray<uint32_t>& order) {
    uint32_t n = arcs.count();
    GrowableArray<uint8_t> state(n);  // 0 not seen, 1 on the stack, 2 row made
    for (uint32_t i = 0; i < n; i++) state.append(0);
    RowBuilder row(rows.width());
    struct Frame {
        uint32_t event, next;
    };
    GrowableArray<Frame> stack;
    order.clear();
    for (uint32_t root = 0; root < n; root++) {
        if (state[root]) continue;
        state[root] = 1;
        stack.append(Frame{root, arcs.start[root]});
        while (!stack.empty()) {
            uint32_t e = stack.last().event;
            if (stack.last().next < arcs.start[e + 1]) {
                uint32_t s = arcs.items[stack.last().next++];
                if (state[s] == 1) return false;
                if (state[s] == 0) {
                    state[s] = 1;
                    stack.append(Frame{s, arcs.start[s]});
                }
                continue;
            }
            row.clear();
            row.add(e);
            for (uint32_t a = arcs.start[e]; a < arcs.start[e + 1]; a++) row.unite(rows, arcs.items[a]);
            row.store(rows, e);
            state[e] = 2;
            order.append(e);
            stack.pop();
        }
    }
    assert(order.count == n && "every row made once");
    return true;
}

// The same rows from one closure walk per event: any arcs, cycles included.
void closeByWalks(const Prefix& prefix, bool past, SetRows& rows) {
    rows.reset(prefix.eventCount(), prefix.eventCount());
    GrowableArray<uint64_t> scratch = rows.emptyWords();
    EventList events;
    BitSet marks;
    for (uint32_t i = 0; i < prefix.eventCount(); i++) {
        events.clear();
        events.append(prefix.event(i));
        if (past) localConfiguration(prefix, events, marks);
        else causalFuture(prefix, events, marks);
        for (uint32_t k = 0; k < rows.words(); k++) scratch[k] = 0;
        for (const Event* f : events) scratch[(f->number - 1) >> 6] |= 1ull << ((f->number - 1) & 63);
        rows.assign(i, scratch.data);
    }
}

void close(const Prefix& prefix, bool past, SetRows& rows, GrowableArray<uint32_t>& order, bool& acyclic) {
    rows.reset(prefix.eventCount(), prefix.eventCount());
    acyclic = closeAcyclic(past ? producerArcs(prefix) : consumerArcs(prefix), rows, order);
    if (!acyclic) closeByWalks(prefix, past, rows);
    rows.shrinkToFit();
}

}  // namespace

CausalIndex::CausalIndex(const Prefix& prefix) : source(&prefix) {
    eventsByTransition(prefix, true, groups);
    for (uint32_t i = 0; i < prefix.eventCount(); i++)
        if (prefix.event(i)->isCutOff()) cutOffList.append(prefix.event(i));
    GrowableArray<uint32_t> unused;
    bool acyclic;
    close(prefix, true, pasts, producersFirst, acyclic);
    if (!acyclic) producersFirst.clear();
    close(prefix, false, futures, unused, acyclic);
    assert(producersFirst.empty() || producersFirst.count == prefix.eventCount());
#ifndef NDEBUG
    for (uint32_t i = 0; i < prefix.eventCount(); i++) assert(pasts.contains(i, i) && futures.contains(i, i));
#endif
    buildParities();
    buildConcerning();
}

CausalIndex::~CausalIndex() { groups.clearOwned(); }

// Over an acyclic prefix an event with one producer has that producer's local
// configuration plus itself, so its row is the producer's with its own
// transition toggled; other events count their local configuration.
void CausalIndex::buildParities() {
    const Prefix& prefix = *source;
    uint32_t n = prefix.eventCount();
    bool ordered = producersFirst.count == n;
    parities.reset(n, prefix.net->transitionCount());
    RowBuilder row(parities.width());
    GrowableArray<uint64_t> scratch = parities.emptyWords();
    GrowableArray<uint32_t> seen;  // transition indexes of a local configuration
    for (uint32_t at = 0; at < n; at++) {
        uint32_t i = ordered ? producersFirst[at] : at;
        const Event* e = prefix.event(i);
        const Event* producer = nullptr;
        bool single = ordered;
        for (const Condition* c : e->preset) {
            if (!c->producer) continue;
            if (producer && c->producer != producer) single = false;
            producer = c->producer;
        }
        row.clear();
        if (single) {
            assert(!producer || pasts.count(i) == pasts.count(producer->number - 1) + 1);
            if (producer) row.unite(parities, producer->number - 1);
            row.toggle(e->transition->number - 1);
        } else if (pasts.count(i) > parities.words() / 8) {
            // A large configuration: toggled in a bit set, cleared again after.
            auto toggle = [&](uint32_t f) {
                uint32_t t = prefix.event(f)->transition->number - 1;
                scratch[t >> 6] ^= 1ull << (t & 63);
            };
            pasts.forEach(i, toggle);
            parities.assign(i, scratch.data);
            pasts.forEach(i, [&](uint32_t f) { scratch[(prefix.event(f)->transition->number - 1) >> 6] = 0; });
            continue;
        } else {
            // Sorted, a transition with an odd number of events is left over
            // from cancelling equal neighbours in pairs.
            seen.clear();
            pasts.forEach(i, [&](uint32_t f) { seen.append(prefix.event(f)->transition->number - 1); });
            seen.sort(compareUnsigned);
            for (uint32_t k = 0; k < seen.count;) {
                uint32_t j = k;
                while (j < seen.count && seen[j] == seen[k]) j++;
                if ((j - k) & 1) row.append(seen[k]);
                k = j;
            }
        }
        row.store(parities, i);
    }
#ifndef NDEBUG
    // The odd counts of a configuration add up to its size modulo 2.
    for (uint32_t i = 0; i < n; i++) assert((parities.count(i) & 1) == (pasts.count(i) & 1));
#endif
    parities.shrinkToFit();
}

void CausalIndex::buildConcerning() {
    uint32_t transitions = source->net->transitionCount();
    GrowableArray<uint64_t> pairs;  // transition index << 32 | cut-off position
    RowBuilder row(parities.width()), other(parities.width());
    for (uint32_t at = 0; at < cutOffList.count; at++) {
        const Event* e = cutOffList[at];
        const CutOffState& state = e->cutOff;
        if (state.kind == CutOffState::NoCorrespondent) continue;
        row.clear();
        row.unite(parities, e->number - 1);
        if (state.kind == CutOffState::CorrespondentEvent) {
            // The symmetric difference of the two rows, plus both transitions.
            const Event* c = state.correspondent;
            other.clear();
            other.unite(parities, c->number - 1);
            other.subtract(parities, e->number - 1);
            row.subtract(parities, c->number - 1);
            row.unite(other);
            row.add(c->transition->number - 1);
        }
        row.add(e->transition->number - 1);
        row.forEach([&](uint32_t j) { pairs.append(static_cast<uint64_t>(j) << 32 | at); });
    }
    // Counting sort by transition; positions stay ascending within each list.
    concerning.start.clear();
    for (uint32_t j = 0; j <= transitions; j++) concerning.start.append(0);
    for (uint64_t p : pairs) concerning.start[static_cast<uint32_t>(p >> 32) + 1]++;
    for (uint32_t j = 0; j < transitions; j++) concerning.start[j + 1] += concerning.start[j];
    GrowableArray<uint32_t> next(concerning.start);
    concerning.items.clear();
    concerning.items.reserve(pairs.count);
    concerning.items.count = pairs.count;
    for (uint64_t p : pairs) concerning.items[next[static_cast<uint32_t>(p >> 32)]++] = static_cast<uint32_t>(p);
#ifndef NDEBUG
    for (uint32_t j = 0; j < transitions; j++) {
        assert(next[j] == concerning.start[j + 1] && "each list filled to its end");
        for (uint32_t k = concerning.start[j] + 1; k < concerning.start[j + 1]; k++)
            assert(concerning.items[k - 1] < concerning.items[k] && "positions ascending, each once");
    }
#endif
}

size_t CausalIndex::storageBytes() const {
    size_t bytes = pasts.storageBytes() + futures.storageBytes() + parities.storageBytes();
    for (const EventList* g : groups) bytes += sizeof(Event*) * static_cast<size_t>(g->capacity);
    bytes += concerning.storageBytes();
    return bytes + sizeof(Event*) * static_cast<size_t>(cutOffList.capacity);
}
