/*
 * Answers questions about a prefix and its net with worklists and bit sets. The event queries
 * share closeEvents, which takes its seeds from the same list it later fills. The net queries walk
 * the places around dummies: dummyClosure goes forward from the given transitions, while
 * transitionsReachingInput goes backward from the inputs. Numbers start at 1 and bit indexes at 0,
 * hence the "number - 1", except in UniqueList, which indexes by number.
 */
#include "analysis/PrefixQueries.h"

void eventsByTransition(const Prefix& prefix, bool includeCutOffs, GrowableArray<EventList*>& groups) {
    groups.clearOwned();
    uint32_t n = prefix.net->transitionCount();
    groups.reserve(n);
    for (uint32_t i = 0; i < n; i++) groups.append(new EventList());
    for (uint32_t i = 0; i < prefix.eventCount(); i++) {
        Event* e = prefix.event(i);
        // Transition number 1 lands in groups[0]. A transition without matching events keeps an
        // empty list, so a group is never null.
        if (includeCutOffs || !e->isCutOff()) groups[e->transition->number - 1]->append(e);
    }
}

void deadTransitions(const Prefix& prefix, BitSet& dead) {
    dead.resize(prefix.net->transitionCount());
    dead.setAll();
    for (uint32_t i = 0; i < prefix.eventCount(); i++) dead.clear(prefix.event(i)->transition->number - 1);
}

// Worklist closure: expands each event once, marking it by index.
template <class Expand>
static void closeEvents(const Prefix& prefix, EventList& events, BitSet& marks, Expand expand) {
    marks.resize(prefix.eventCount());
    marks.clearAll();
    EventList work;
    // The seeds move to the worklist so that events can take the result.
    work.swap(events);
    events.clear();
    while (!work.empty()) {
        Event* e = work.pop();
        // An event may be queued several times before it is first taken, through different
        // conditions or as a repeated seed. Testing here, not when queuing, keeps it once in the
        // result.
        if (marks.test(e->number - 1)) continue;
        marks.set(e->number - 1);
        events.append(e);
        expand(e, work);
    }
    events.sort(compareByNumber);
}

void localConfiguration(const Prefix& prefix, EventList& events, BitSet& scratch) {
    closeEvents(prefix, events, scratch, [](Event* e, EventList& work) {
        // A condition without a producer ends the walk on its branch.
        for (Condition* c : e->preset)
            if (c->producer) work.append(c->producer);
    });
}

void causalFuture(const Prefix& prefix, EventList& events, BitSet& marks) {
    closeEvents(prefix, events, marks, [](Event* e, EventList& work) {
        for (Condition* c : e->postset)
            for (Event* f : c->consumers) work.append(f);
    });
}

void postPostSet(const Transition* x, TransitionList& result) {
    result.clear();
    for (Place* p : x->postset) result.appendAll(p->postset);
    // Two output places of x can share an output transition, which would otherwise appear twice.
    result.sortUnique(compareByNumber);
}

void dummyClosure(TransitionList& transitions, const Net& net) {
    UniqueList seen(net);
    seen.add(transitions);
    transitions.clear();
    TransitionList next;
    // seen.list grows while it is walked: index, never iterators.
    for (uint32_t i = 0; i < seen.list.count; i++) {
        Transition* x = seen.list[i];
        // From a dummy d1 leading to dummy d2 and to t, index 0 adds d2 and t, and their turns
        // follow. Only t enters the result.
        if (x->signal->type == SignalDummy) {
            postPostSet(x, next);
            seen.add(next);
        } else {
            transitions.append(x);
        }
    }
    transitions.sort(compareByNumber);
}

bool reachesInput(const TransitionList& transitions, const Net& net) {
    // The closure overwrites its argument, so it works on a copy.
    TransitionList closure(transitions);
    dummyClosure(closure, net);
    for (Transition* t : closure)
        if (t->signal->type == SignalInput) return true;
    return false;
}

void transitionsReachingInput(const Net& net, BitSet& reaching) {
    reaching.resize(net.transitionCount());
    reaching.clearAll();
    TransitionList work;
    for (uint32_t i = 0; i < net.transitionCount(); i++) {
        Transition* t = net.transition(i);
        if (t->signal->type != SignalInput) continue;
        reaching.set(i);
        work.append(t);
    }
    // A dummy reaches an input when some transition after one of its places
    // is an input or a dummy that reaches one. Each place is expanded once:
    // a place shared by many inputs is not walked again for each.
    BitSet expanded(net.placeCount());
    while (!work.empty()) {
        const Transition* x = work.pop();
        for (const Place* p : x->preset) {
            if (expanded.test(p->number - 1)) continue;
            expanded.set(p->number - 1);
            for (Transition* d : p->preset) {
                // Non-dummies stop the walk, since dummyClosure does not pass through them either.
                if (d->signal->type != SignalDummy || reaching.test(d->number - 1)) continue;
                reaching.set(d->number - 1);
                work.append(d);
            }
        }
    }
}

UniqueList::UniqueList(const Net& net) : members(net.transitionCount() + 1) {}

void UniqueList::add(Transition* t) {
    if (members.test(t->number)) return;
    members.set(t->number);
    list.append(t);
}

void UniqueList::add(const TransitionList& transitions) {
    for (Transition* t : transitions) add(t);
}
