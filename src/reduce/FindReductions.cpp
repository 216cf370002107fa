#include "reduce/FindReductions.h"

#include "encode/DeadlockChecker.h"

int reductionOrder(const Reduction* a, const Reduction* b) {
    if (a->t->number != b->t->number) return a->t->number < b->t->number ? -1 : 1;
    if (a->kind != b->kind) return a->kind < b->kind ? -1 : 1;
    if (a->set.count != b->set.count) return a->set.count < b->set.count ? -1 : 1;
    for (uint32_t i = 0; i < a->set.count; i++)
        if (a->set[i]->number != b->set[i]->number) return a->set[i]->number < b->set[i]->number ? -1 : 1;
    return 0;
}

namespace {

// Asks whether some maximal configuration holds e and none of the events of
// the set that could still supply e's token.
bool canStarve(DeadlockChecker& checker, const CausalIndex& index, Event* e, const EventList& supply) {
    CnfInstance& cnf = checker.cnf();
    cnf.renewGroup(cnf.groupId(2));
    ClauseGroup question = cnf.groupId(2);
    cnf.addUnit(checker.eventLiteral(e), question);
    const SetRows& past = index.localConfigurations();
    const SetRows& future = index.causalFutures();
    uint32_t k = e->number - 1;
    for (const Event* s : supply) {
        uint32_t i = s->number - 1;
        if (!past.contains(k, i) && !future.contains(k, i)) cnf.addUnit(~checker.eventLiteral(s), question);
    }
    return cnf.solve();
}

}  // namespace

void DeadlockFilter(Prefix& prefix, const CausalIndex& index, ReductionList& result, const ReductionSettings& settings) {
    GrowableArray<CutOffState> saved(prefix.eventCount());
    for (uint32_t i = 0; i < prefix.eventCount(); i++) {
        Event* e = prefix.event(i);
        saved.append(e->cutOff);
        e->cutOff = CutOffState();
    }

    DeadlockChecker* checker = new DeadlockChecker(prefix, settings.solverNumber);
    checker->build(checker->cnf().groupId(0));
    const SetRows& past = index.localConfigurations();
    EventList supply;
    for (uint32_t r = 0; r < result.count; r++) {
        Reduction* record = result[r];
        supply.clear();
        for (const Transition* s : record->set) supply.appendAll(index.eventsOf(s));
        supply.sort(compareByNumber);
        const EventList& ofT = index.eventsOf(record->t);
        for (Event* e : ofT) {
            // Tokens of the implied place after e within e's causal past.
            uint32_t k = e->number - 1;
            int64_t sigma = record->n;
            for (const Event* f : ofT)
                if (past.contains(k, f->number - 1)) sigma--;
            for (const Event* s : supply)
                if (past.contains(k, s->number - 1)) sigma++;
            if (sigma != -1) continue;
            if (canStarve(*checker, index, e, supply)) {
                delete record;
                result[r] = nullptr;
                break;
            }
        }
    }
    uint32_t kept = 0;
    for (uint32_t r = 0; r < result.count; r++)
        if (result[r]) result[kept++] = result[r];
    result.truncate(kept);
    delete checker;

    for (uint32_t i = 0; i < prefix.eventCount(); i++) prefix.event(i)->cutOff = saved[i];
}

uint32_t searchDelayableTransitions(const CausalIndex& index, const ConcurrencyRelation& relation, const BitSet& dead,
                                    ReductionList& result, const ReductionSettings& settings) {
    const Net& net = *index.prefix().net;
    TransitionList single;
    uint32_t searched = 0;
    for (uint32_t i = 0; i < net.transitionCount(); i++) {
        Transition* t = net.transition(i);
        if (dead.test(i)) continue;
        single.clear();
        single.append(t);
        if (reachesInput(single, net)) continue;
        ReductionSearch search(index, t, relation, settings.solverNumber);
        XorTreeWeights weights = search.encode();
        if (settings.monitor) settings.monitor->searchEncoded(t, weights);
        ReductionList* found = search.enumerate();
        result.appendAll(*found);
        delete found;
        searched++;
    }
    return searched;
}

void findValidReductions(Prefix& prefix, BitSet& dead, ReductionList& result, const ReductionSettings& settings) {
    result.clearOwned();
    CausalIndex index(prefix);
    ConcurrencyRelation* relation = new ConcurrencyRelation(index);
    if (settings.monitor) settings.monitor->relationBuilt(relation->nodes.count, relation->edgeCount());
    deadTransitions(prefix, dead);
    searchDelayableTransitions(index, *relation, dead, result, settings);
    delete relation;
    result.sort(reductionOrder);
    DeadlockFilter(prefix, index, result, settings);
}
