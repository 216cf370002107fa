#include "reduce/FindReductions.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "encode/DeadlockChecker.h"
#include "report/ErrorStream.h"
#include "util/ThreadPool.h"

int reductionOrder(const Reduction* a, const Reduction* b) {
    if (a->t->number != b->t->number) return a->t->number < b->t->number ? -1 : 1;
    if (a->kind != b->kind) return a->kind < b->kind ? -1 : 1;
    if (a->set.count != b->set.count) return a->set.count < b->set.count ? -1 : 1;
    for (uint32_t i = 0; i < a->set.count; i++)
        if (a->set[i]->number != b->set[i]->number) return a->set[i]->number < b->set[i]->number ? -1 : 1;
    return 0;
}

namespace {

constexpr uint64_t SearchMemoryShare = 3;
constexpr uint64_t SmallSearchCandidates = 64;

// Asks whether some maximal configuration holds e and none of the events of
// the set that could still supply e's token.
bool canStarve(DeadlockChecker& checker, const CausalIndex& index, Event* e, const EventList& supply) {
    CnfInstance& cnf = checker.cnf();
    cnf.renewGroup(cnf.groupId(QuestionSlot));
    ClauseGroup question = cnf.groupId(QuestionSlot);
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

namespace {

// What one thread of the filter keeps between records: its own checker,
// built on first use.
struct FilterWorker {
    DeadlockChecker* checker = nullptr;  // owned
    EventList supply;

    FilterWorker() = default;
    FilterWorker(const FilterWorker&) = delete;
    FilterWorker& operator=(const FilterWorker&) = delete;
    ~FilterWorker() { delete checker; }
};

// Whether an event of the record's transition can be left waiting for ever.
bool canDeadlock(FilterWorker& w, const CausalIndex& index, const Reduction& record) {
    const SetRows& past = index.localConfigurations();
    w.supply.clear();
    for (const Transition* s : record.set) w.supply.appendAll(index.eventsOf(s));
    w.supply.sort(compareByNumber);
    const EventList& ofT = index.eventsOf(record.t);
    for (Event* e : ofT) {
        // Tokens of the implied place after e within e's causal past.
        uint32_t k = e->number - 1;
        int64_t sigma = record.n;
        for (const Event* f : ofT)
            if (past.contains(k, f->number - 1)) sigma--;
        for (const Event* s : w.supply)
            if (past.contains(k, s->number - 1)) sigma++;
        if (sigma != -1) continue;
        if (canStarve(*w.checker, index, e, w.supply)) return true;
    }
    return false;
}

}  // namespace

void filterDeadlocks(const Prefix& prefix, const CausalIndex& index, ReductionList& result,
                     const ReductionSettings& settings) {
    // Records are independent questions; each thread asks its own checker, and
    // a record's solver messages stay in record order.
    unsigned threads = threadsForJobs(settings.jobs, uint64_t(result.count) * prefix.eventCount());
    if (threads > result.count) threads = result.count > 0 ? result.count : 1;
    std::vector<FilterWorker> workers(threads);
    // Records go out in runs of consecutive ones, one section each, so that
    // millions of records do not take the error stream's lock one by one;
    // about 64 runs per thread keep the threads busy to the end.
    uint64_t perRun = result.count / (uint64_t(threads) * 64);
    uint32_t run = perRun < 1 ? 1 : perRun > 1024 ? 1024 : static_cast<uint32_t>(perRun);
    uint32_t runs = (result.count + run - 1) / run;
    OrderedSections sections(runs);
    if (settings.monitor) settings.monitor->filterStarted(result.count);
    runParallel(runs, threads, [&](uint32_t k, unsigned worker) {
        SectionScope scope(sections, k);
        FilterWorker& w = workers[worker];
        if (!w.checker) {
            w.checker = new DeadlockChecker(prefix, settings.solverNumber, CutOffs::Ignore);
            w.checker->build(w.checker->cnf().groupId(FormulaSlot));
        }
        uint32_t end = k == runs - 1 ? result.count : (k + 1) * run;
        for (uint32_t r = k * run; r < end; r++) {
            bool removed = canDeadlock(w, index, *result[r]);
            if (removed) {
                delete result[r];
                result[r] = nullptr;
            }
            if (settings.monitor) settings.monitor->recordChecked(!removed);
        }
    });
    uint32_t kept = 0;
    for (uint32_t r = 0; r < result.count; r++)
        if (result[r]) result[kept++] = result[r];
    result.truncate(kept);
    workers.clear();
}

uint32_t searchDelayableTransitions(const CausalIndex& index, const ConcurrencyRelation& relation, const BitSet& dead,
                                    ReductionList& result, const ReductionSettings& settings) {
    const Net& net = *index.prefix().net;
    TransitionList delayable;
    BitSet reaching;
    transitionsReachingInput(net, reaching);
    for (uint32_t i = 0; i < net.transitionCount(); i++) {
        if (dead.test(i) || reaching.test(i)) continue;
        if (settings.delayOnly && !settings.delayOnly->test(i)) continue;
        delayable.append(net.transition(i));
    }

    // Each search builds its own instance and only reads the index and the
    // relation. Sections keep each search's figures and messages in net order.
    GrowableArray<ReductionList*> found(delayable.count);
    for (uint32_t k = 0; k < delayable.count; k++) found.append(nullptr);
    OrderedSections sections(delayable.count);
    if (settings.monitor) settings.monitor->searchesStarted(delayable.count);
    // On several threads, searches with more candidates, which tend to take
    // longer, are handed out first so that they do not finish alone at the end;
    // the sections keep the output in net order. On one thread, net order, so
    // that what is printed before a fatal error is what it always was.
    unsigned threads = threadsForJobs(settings.jobs, uint64_t(delayable.count) * index.prefix().eventCount());
    GrowableArray<uint32_t> order(delayable.count);
    for (uint32_t k = 0; k < delayable.count; k++) order.append(k);
    if (threads > 1)
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            return relation.degree(delayable[a]->number - 1) > relation.degree(delayable[b]->number - 1);
        });
    // A search holds memory roughly in proportion to its candidates: when memory
    // is the limit, the searches running together hold at most
    // SearchMemoryShare times what the largest one does. Searches of few
    // candidates hold little and are not held back.
    GrowableArray<uint64_t> weight(delayable.count);
    uint64_t heaviest = SmallSearchCandidates;
    for (uint32_t k : order) {
        weight.append(1 + relation.degree(delayable[k]->number - 1));
        if (weight.last() > heaviest) heaviest = weight.last();
    }
    runParallel(delayable.count, threads, [&](uint32_t item, unsigned) {
        uint32_t k = order[item];
        SectionScope scope(sections, k);
        Transition* t = delayable[k];
        ReductionMonitor* monitor = settings.monitor;
        if (monitor) monitor->searchStarted(t);
        ReductionSearch search(index, t, relation, settings.solverNumber, settings.enumerator);
        XorTreeWeights weights = search.encode();
        if (monitor) monitor->searchEncoded(t, weights);
        ModelProgress progress;
        uint32_t interval = settings.modelReportInterval;
        assert(interval >= 1);
        if (monitor)
            progress = [monitor, t, interval](uint64_t models) {
                if (models % interval == 0) monitor->modelsFound(t, models);
            };
        found[k] = search.enumerate(progress);
        if (monitor) monitor->searchDone(t, found[k]->count);
    }, weight.data, SearchMemoryShare * heaviest);
    for (ReductionList* list : found) {
        result.appendAll(*list);
        delete list;
    }
    return delayable.count;
}

void findValidReductions(const Prefix& prefix, ReductionList& result, const ReductionSettings& settings) {
    result.clearOwned();
    BitSet dead;
    CausalIndex index(prefix);
    ConcurrencyRelation* relation = new ConcurrencyRelation(index);
    if (settings.monitor) settings.monitor->relationBuilt(relation->nodes.count, relation->edgeCount());
    deadTransitions(prefix, dead);
    searchDelayableTransitions(index, *relation, dead, result, settings);
    delete relation;
    result.sort(reductionOrder);
    filterDeadlocks(prefix, index, result, settings);
}
