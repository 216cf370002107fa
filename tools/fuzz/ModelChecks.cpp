/*
 * Checks the invariants of a loaded prefix and its net, and the equality of two models, aborting
 * through require at the first mismatch. checkLoadedPrefix runs checkPrefix first, because that
 * establishes the net which checkSignals then follows. requireSameModel compares sizes before
 * contents, since it indexes both models with the counts of the first, and it identifies nodes by
 * number because the two models share no objects.
 */
#include "ModelChecks.h"

#include "FuzzSupport.h"
#include "report/Messages.h"
#include "model/Labels.h"

namespace {

// Compares neighbours only, which is enough for an ordered list. Starting at 1 keeps i - 1 in
// range, and lists of no or one element pass.
template <class T>
bool sortedByNumber(const GrowableArray<T*>& list) {
    for (uint32_t i = 1; i < list.count; i++)
        if (compareByNumber(list[i - 1], list[i]) == 1) return false;
    return true;
}

// Looks for the very same object: another node with an equal number does not count, so a link to a
// stray copy is caught.
template <class T, class U>
bool holds(const GrowableArray<T*>& list, const U* node) {
    for (T* n : list)
        if (n == node) return true;
    return false;
}

void checkPrefix(const Prefix& prefix) {
    require(prefix.net != nullptr, "net attached");
    const Net& net = *prefix.net;
    // Counts the conditions without a producer; the total is held against the tokens of the
    // initial marking further down.
    uint32_t initialConditions = 0;
    for (uint32_t i = 0; i < prefix.conditionCount(); i++) {
        const Condition* c = prefix.condition(i);
        // Positions start at 0 and numbers at 1, so condition(0) has number 1.
        require(c->number == i + 1, "condition numbers");
        // placeIndex counts from 1 as well: index 3 has to resolve to net.place(2).
        require(c->place && c->place == net.place(c->placeIndex - 1), "condition place resolved");
        require(!c->producer || holds(c->producer->postset, c), "producer lists its condition");
        require(sortedByNumber(c->consumers), "consumers sorted");
        for (const Event* e : c->consumers) require(holds(e->preset, c), "consumer lists its condition");
        if (!c->producer) initialConditions++;
    }
    for (uint32_t i = 0; i < prefix.eventCount(); i++) {
        const Event* e = prefix.event(i);
        require(e->number == i + 1, "event numbers");
        require(e->transition && e->transition == net.transition(e->transitionIndex - 1), "event label resolved");
        require(sortedByNumber(e->preset) && sortedByNumber(e->postset), "event lists sorted");
        for (const Condition* c : e->postset) require(c->producer == e, "postset condition produced by its event");
        // Only this kind of cut-off has to name a correspondent, so the pointer is left alone for
        // the others.
        if (e->cutOff.kind == CutOffState::CorrespondentEvent)
            require(e->cutOff.correspondent && e->cutOff.correspondent->number <= prefix.eventCount(),
                    "correspondent in range");
    }
    uint32_t tokens = 0;
    for (uint32_t i = 0; i < net.placeCount(); i++) {
        const Place* p = net.place(i);
        require(p->number == i + 1, "place numbers");
        require(sortedByNumber(p->preset) && sortedByNumber(p->postset), "place lists sorted");
        // Place-to-transition arcs are followed from the place here, and transition-to-place arcs
        // from the transition in the loop below, so both directions are covered.
        for (const Transition* t : p->postset) require(holds(t->preset, p), "arc recorded at both ends");
        tokens += p->initialTokens;
    }
    // Two places marked with 1 and 2 tokens need three conditions without a producer.
    require(tokens == initialConditions, "one token per initial condition");
    for (uint32_t i = 0; i < net.transitionCount(); i++) {
        const Transition* t = net.transition(i);
        require(t->number == i + 1, "transition numbers");
        require(sortedByNumber(t->preset) && sortedByNumber(t->postset), "transition lists sorted");
        for (const Place* p : t->postset) require(holds(p->preset, t), "arc recorded at both ends");
        require(t->signal != nullptr, "every transition has a signal");
        require(t->sign == '+' || t->sign == '-' || t->sign == 0, "sign");
    }
}

void checkSignals(const Net& net) {
    uint32_t counted = 0;
    for (uint32_t i = 0; i < net.signals.count; i++) {
        const Signal* s = net.signals[i];
        require(s->index == i, "signal index is its position");
        // Only -1 is accepted, so two signals that compare equal fail just as a wrong order does.
        require(i == 0 || compareSignals(net.signals[i - 1], s) == -1, "signals strictly ordered");
        // After an error of level 2 or more just position and order are required; initial values,
        // dead flags and the type counts are not looked at.
        if (ErrorLevel >= 2) continue;
        require(s->initialValue <= 1, "initial value known");
        require(!s->dead || s->type != SignalDummy, "only signals of circuit type are dead");
        counted++;
    }
    if (ErrorLevel < 2)
        require(net.outputCount + net.internalCount + net.inputCount + net.dummyCount == counted, "type counts");
}

}  // namespace

void checkLoadedPrefix(const Prefix& prefix) {
    checkPrefix(prefix);
    checkSignals(*prefix.net);
}

namespace {

// The counts are compared first so that b is not read past its end. Order matters: 1, 2 and 2, 1
// are different lists.
template <class T>
bool sameNumbers(const GrowableArray<T*>& a, const GrowableArray<T*>& b) {
    if (a.count != b.count) return false;
    for (uint32_t i = 0; i < a.count; i++)
        if (a[i]->number != b[i]->number) return false;
    return true;
}

// 0 can stand for no node because checkPrefix requires numbers to start at 1.
uint32_t numberOf(const Node* n) { return n ? n->number : 0; }

}  // namespace

// Both models need a net and resolved places and transitions, as those pointers are followed
// without a test.
void requireSameModel(const Prefix& a, const Prefix& b) {
    require(a.conditionCount() == b.conditionCount() && a.eventCount() == b.eventCount(), "same prefix size");
    for (uint32_t i = 0; i < a.conditionCount(); i++) {
        const Condition *x = a.condition(i), *y = b.condition(i);
        require(x->place->number == y->place->number && numberOf(x->producer) == numberOf(y->producer) &&
                    sameNumbers(x->consumers, y->consumers),
                "same condition");
    }
    for (uint32_t i = 0; i < a.eventCount(); i++) {
        const Event *x = a.event(i), *y = b.event(i);
        require(x->transition->number == y->transition->number && sameNumbers(x->preset, y->preset) &&
                    sameNumbers(x->postset, y->postset) && x->cutOff.kind == y->cutOff.kind &&
                    numberOf(x->cutOff.correspondent) == numberOf(y->cutOff.correspondent),
                "same event");
    }
    const Net &n = *a.net, &m = *b.net;
    require(n.placeCount() == m.placeCount() && n.transitionCount() == m.transitionCount(), "same net size");
    for (uint32_t i = 0; i < n.placeCount(); i++) {
        const Place *x = n.place(i), *y = m.place(i);
        require(x->label == y->label && x->initialTokens == y->initialTokens && sameNumbers(x->preset, y->preset) &&
                    sameNumbers(x->postset, y->postset),
                "same place");
    }
    for (uint32_t i = 0; i < n.transitionCount(); i++) {
        // A transition without a signal gets the index ~0u below, so it matches only another one
        // without a signal.
        const Transition *x = n.transition(i), *y = m.transition(i);
        require(x->label == y->label && x->sign == y->sign && sameNumbers(x->preset, y->preset) &&
                    sameNumbers(x->postset, y->postset) && (x->signal ? x->signal->index : ~0u) ==
                    (y->signal ? y->signal->index : ~0u),
                "same transition");
    }
    require(n.signals.count == m.signals.count, "same signal count");
    for (uint32_t i = 0; i < n.signals.count; i++) {
        const Signal *x = n.signals[i], *y = m.signals[i];
        require(x->name == y->name && x->type == y->type && x->initialValue == y->initialValue && x->dead == y->dead,
                "same signal");
    }
}
