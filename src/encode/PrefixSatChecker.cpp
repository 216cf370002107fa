/*
 * Turns a prefix into clauses whose models are its configurations, with one variable per event.
 * Causal closure makes each event imply the producers of its preset, and an at-most-one constraint
 * per condition keeps its consumers from conflicting. The literals for produced and marked
 * conditions are built on demand and cached by condition index, so the encoders can ask for them
 * in any order. Honoured cut-offs are filtered out wherever event literals are collected, so their
 * variables occur in no clause made here.
 */
#include "encode/PrefixSatChecker.h"

#include "report/Format.h"

ConfigurationVariables::ConfigurationVariables(const char* tableName, CnfInstance& owner, uint32_t events,
                                               uint32_t conditions)
    : name(tableName), instance(&owner), eventCount(events), conditionCount(conditions) {}

// The group of variables is allocated at the first call, for all events at once, so the literal of
// an event depends on its number and not on the order of requests.
Literal ConfigurationVariables::eventLiteral(const Event* e) {
    if (eventGroup < 0) {
        std::string groupName;
        assignFormatted(groupName, "%s.events", name.c_str());
        eventGroup = static_cast<int>(instance->addVariableGroup(groupName.c_str(), eventCount));
    }
    return makeLiteral(static_cast<uint32_t>(eventGroup), e->number - 1);
}

namespace {

// Fills a cache with LiteralUninitialized on its first use.
Literal* cacheEntry(LiteralList& cache, uint32_t size, uint32_t index) {
    // An empty cache means not yet filled. It gets its full size in one go and does not grow
    // again, so callers may keep the returned pointer while they build other literals.
    if (cache.count == 0) {
        cache.reserve(size);
        for (uint32_t i = 0; i < size; i++) cache.append(LiteralUninitialized);
    }
    return &cache[index];
}

}  // namespace

// The members are initialised in the order of their declaration: instance has to stay declared
// before variables, which takes a reference to it.
PrefixSatChecker::PrefixSatChecker(const Prefix& prefix, unsigned solverNumber, CutOffs cutOffs)
    : prefix(prefix),
      honourCutOffs(cutOffs == CutOffs::Honour),
      instance(new CnfInstance(solverNumber)),
      variables("configuration", *instance, prefix.eventCount(), prefix.conditionCount()) {}

PrefixSatChecker::~PrefixSatChecker() { delete instance; }

void PrefixSatChecker::encodeConfiguration(ClauseGroup g) {
    encodeCausalClosure(g);
    BitSet redundant;
    redundantConflictConditions(redundant);
    LiteralList consumers;
    for (uint32_t i = 0; i < prefix.conditionCount(); i++) {
        // Skipping is sound because a kept condition has a consumer set that contains this one's,
        // or there are fewer than two consumers to exclude.
        if (redundant.test(i)) continue;
        consumers.clear();
        for (const Event* f : prefix.condition(i)->consumers)
            if (!isCutOff(f)) consumers.append(eventLiteral(f));
        instance->atMostOne(consumers, g);
    }
}

void PrefixSatChecker::presetProducers(const Event* e, CheckerEventList& result) {
    result.clear();
    for (const Condition* c : e->preset)
        if (c->producer && !isCutOff(c->producer)) result.append(c->producer);
    result.sortUnique(compareByNumber);
}

void PrefixSatChecker::presetConsumers(const Event* e, CheckerEventList& result) {
    result.clear();
    for (const Condition* c : e->preset)
        for (Event* f : c->consumers)
            if (!isCutOff(f)) result.append(f);
    result.sortUnique(compareByNumber);
}

void PrefixSatChecker::encodeCausalClosure(ClauseGroup g) {
    for (uint32_t i = 0; i < prefix.eventCount(); i++) {
        const Event* e = prefix.event(i);
        if (isCutOff(e)) continue;
        // Direct producers are enough: their own clauses carry the implication on to all earlier
        // causes.
        for (const Condition* c : e->preset) instance->addBinary(~eventLiteral(e), producedLiteral(c, g), g);
    }
}

// The cache does not record the group: a later call with another g gets the literal made under the
// first one.
Literal PrefixSatChecker::producedLiteral(const Condition* c, ClauseGroup g) {
    Literal* cached = cacheEntry(variables.producedCache, variables.conditionCount, c->number - 1);
    if (!cached->isUninitialized()) return *cached;
    // A condition without a producer belongs to the initial cut and holds in every configuration.
    Literal produced = LiteralTrue;
    if (c->producer) {
        LiteralList producers;
        // An honoured cut-off leaves the list empty, a disjunction with nothing to make it true.
        if (!isCutOff(c->producer)) producers.append(eventLiteral(c->producer));
        produced = instance->orOf(producers, g);
    }
    *cached = produced;
    return produced;
}

Literal PrefixSatChecker::markedLiteral(const Condition* c, ClauseGroup g) {
    Literal* cached = cacheEntry(variables.markedCache, variables.conditionCount, c->number - 1);
    if (!cached->isUninitialized()) return *cached;
    LiteralList members;
    // Marked means produced and not consumed: with producer 2 and consumers 5 and 6, event 2 is in
    // and events 5 and 6 are out.
    members.append(producedLiteral(c, g));
    for (const Event* f : c->consumers)
        if (!isCutOff(f)) members.append(~eventLiteral(f));
    *cached = instance->andOf(members, g);
    return *cached;
}

void PrefixSatChecker::build(ClauseGroup g) { encodeConfiguration(g); }

// At-most-one over a set implies it over each subset, so the condition with the smaller consumer
// set goes, and the later one of two equal sets. Honoured cut-offs count on neither side, as
// encodeConfiguration leaves them out too.
void PrefixSatChecker::redundantConflictConditions(BitSet& redundant) {
    uint32_t conditionCount = prefix.conditionCount();
    redundant.resize(conditionCount);
    redundant.clearAll();
    BitSet marked(prefix.eventCount());
    GrowableArray<Condition*> sharing;
    for (uint32_t i = 0; i < conditionCount; i++) {
        if (redundant.test(i)) continue;
        const Condition* c = prefix.condition(i);
        if (c->consumers.count <= 1) {
            redundant.set(i);
            continue;
        }
        uint32_t k = 0;
        sharing.clear();
        for (const Event* f : c->consumers) {
            if (isCutOff(f)) continue;
            marked.set(f->number - 1);
            k++;
            // Only conditions that share a consumer with c can have nested sets of two or more, so
            // the presets of its consumers give all candidates, c itself included.
            for (Condition* d : f->preset) sharing.append(d);
        }
        if (k <= 1) {
            redundant.set(i);
        } else {
            sharing.sort(compareByNumber);
            for (uint32_t at = 0; at < sharing.count; at++) {
                const Condition* d = sharing[at];
                // A condition shared by several consumers was appended once for each; sorting has
                // put the copies side by side.
                if (at > 0 && sharing[at - 1] == d) continue;
                uint32_t j = d->number - 1;
                if (j <= i || redundant.test(j)) continue;
                uint32_t n = 0, unmarked = 0;
                for (const Event* f : d->consumers) {
                    if (isCutOff(f)) continue;
                    n++;
                    if (!marked.test(f->number - 1)) unmarked++;
                }
                if (unmarked == 0) {
                    redundant.set(j);  // cons(d) within cons(c)
                } else if (n == unmarked + k) {
                    redundant.set(i);  // cons(c) within cons(d)
                    break;
                }
            }
        }
        for (const Event* f : c->consumers) marked.clear(f->number - 1);
    }
}
