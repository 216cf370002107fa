/*
 * Extends the configuration encoding so that a model leaves no event of the prefix enabled. One
 * set of clauses says this over the final marking, another over event variables alone. Both skip
 * the events that redundantDeadlockEvents finds, so its containment argument has to hold for both
 * forms of clause.
 */
#include "encode/DeadlockChecker.h"

DeadlockChecker::~DeadlockChecker() = default;

void DeadlockChecker::build(ClauseGroup g) {
    encodeConfiguration(g);
    encodeDeadlock(g);
    encodeMaximality(g);
}

void DeadlockChecker::eventsSharingPreset(const Event* e, CheckerEventList& result) {
    result.clear();
    for (const Condition* c : e->preset)
        for (Event* f : c->consumers) result.append(f);
    result.sortUnique(compareByNumber);
}

// A smaller preset gives a clause contained in that of a larger one, so the event with the larger
// preset can go. Pairs are compared once, from the earlier event.
void DeadlockChecker::redundantDeadlockEvents(BitSet& redundant) {
    uint32_t eventCount = prefix.eventCount();
    redundant.resize(eventCount);
    redundant.clearAll();
    BitSet marked(prefix.conditionCount());
    CheckerEventList sharing;
    for (uint32_t i = 0; i < eventCount; i++) {
        if (redundant.test(i)) continue;
        const Event* e = prefix.event(i);
        for (const Condition* c : e->preset) marked.set(c->number - 1);
        eventsSharingPreset(e, sharing);
        for (const Event* f : sharing) {
            uint32_t j = f->number - 1;
            if (j <= i || redundant.test(j)) continue;
            uint32_t unmarked = 0;
            for (const Condition* c : f->preset)
                if (!marked.test(c->number - 1)) unmarked++;
            // The preset of f lies within that of e: with equal sizes they are the same and the
            // earlier event stays, otherwise e is the larger one and goes.
            if (unmarked == 0) {
                if (f->preset.count == e->preset.count) {
                    redundant.set(j);
                } else {
                    redundant.set(i);
                    break;
                }
            } else if (f->preset.count == e->preset.count + unmarked) {
                // f has all of e's conditions and more: {1,2} against {1,2,5} gives unmarked = 1,
                // and 3 == 2 + 1.
                redundant.set(j);
            }
        }
        // Reached after the break as well: marks left behind would spoil the counts of the next
        // event.
        for (const Condition* c : e->preset) marked.clear(c->number - 1);
    }
}

void DeadlockChecker::encodeDeadlock(ClauseGroup g) {
    BitSet redundant;
    redundantDeadlockEvents(redundant);
    LiteralList unmarked;
    for (uint32_t i = 0; i < prefix.eventCount(); i++) {
        if (redundant.test(i)) continue;
        const Event* e = prefix.event(i);
        unmarked.clear();
        bool neverEnabled = false;
        for (const Condition* c : e->preset) {
            Literal m = markedLiteral(c, g);
            // The negation of a true literal adds nothing to the clause; that of a false one
            // satisfies it, so the clause is dropped.
            if (m.isTrue()) continue;
            if (m.isFalse()) {
                neverEnabled = true;
                break;
            }
            unmarked.append(~m);
        }
        if (!neverEnabled) instance->addClause(unmarked, g);
    }
}

void DeadlockChecker::encodeMaximality(ClauseGroup g) {
    BitSet redundant;
    redundantDeadlockEvents(redundant);
    CheckerEventList producers, consumers;
    LiteralList clause;
    for (uint32_t i = 0; i < prefix.eventCount(); i++) {
        if (redundant.test(i)) continue;
        const Event* e = prefix.event(i);
        presetProducers(e, producers);
        presetConsumers(e, consumers);
        clause.clear();
        // Some producer is absent or some consumer has fired; e is among the consumers unless it
        // is an honoured cut-off.
        for (const Event* p : producers) clause.append(~eventLiteral(p));
        for (const Event* f : consumers) clause.append(eventLiteral(f));
        instance->addClause(clause, g);
    }
}
