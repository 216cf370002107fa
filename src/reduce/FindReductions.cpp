#include "reduce/FindReductions.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "encode/DeadlockChecker.h"
#include "report/ErrorStream.h"
#include "util/ThreadPool.h"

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

// Whether an event of the delayed transition of record r can be left waiting
// for ever.
bool canDeadlock(FilterWorker& w, const CausalIndex& index, const ReductionList& list, uint32_t r) {
    const SetRows& past = index.localConfigurations();
    w.supply.clear();
    for (const uint32_t* s = list.begin(r); s < list.end(r); s++) w.supply.appendAll(index.eventsOf(*s));
    w.supply.sort(compareByNumber);
    const EventList& ofT = index.eventsOf(list.delayed);
    for (Event* e : ofT) {
        // Tokens of the implied place after e within e's causal past.
        uint32_t k = e->number - 1;
        int64_t sigma = list.tokens(r);
        for (const Event* f : ofT)
            if (past.contains(k, f->number - 1)) sigma--;
        for (const Event* s : w.supply)
            if (past.contains(k, s->number - 1)) sigma++;
        if (sigma != -1) continue;
        if (canStarve(*w.checker, index, e, w.supply)) return true;
    }
    return false;
}

// A run of consecutive records of one list, checked as one unit of work.
struct FilterRun {
    uint32_t list, begin, end;
};

}  // namespace

void filterDeadlocks(const Prefix& prefix, const CausalIndex& index, ReductionLists& result,
                     const ReductionSettings& settings) {
    // Records are independent questions; each thread asks its own checker, and
    // a record's solver messages stay in record order.
    uint64_t records = recordCount(result);
    unsigned threads = threadsForJobs(settings.jobs, records * prefix.eventCount());
    if (threads > records) threads = records > 0 ? static_cast<unsigned>(records) : 1;
    std::vector<FilterWorker> workers(threads);
    // Records go out in runs of consecutive ones, one section each, so that
    // millions of records do not take the error stream's lock one by one;
    // about 64 runs per thread keep the threads busy to the end.
    uint64_t perRun = records / (uint64_t(threads) * 64);
    uint32_t run = perRun < 1 ? 1 : perRun > 1024 ? 1024 : static_cast<uint32_t>(perRun);
    GrowableArray<FilterRun> runs;
    std::vector<GrowableArray<uint8_t>> kept(result.count);
    for (uint32_t l = 0; l < result.count; l++) {
        uint32_t count = result[l]->count();
        for (uint32_t begin = 0; begin < count; begin += run)
            runs.append(FilterRun{l, begin, count - begin < run ? count : begin + run});
        kept[l].reserve(count);
        kept[l].count = count;
    }
    OrderedSections sections(runs.count);
    if (settings.monitor) settings.monitor->filterStarted(static_cast<uint32_t>(records));
    // Each run writes the flags of its own records only.
    runParallel(runs.count, threads, [&](uint32_t k, unsigned worker) {
        SectionScope scope(sections, k);
        FilterWorker& w = workers[worker];
        if (!w.checker) {
            w.checker = new DeadlockChecker(prefix, settings.solverNumber, CutOffs::Ignore);
            w.checker->build(w.checker->cnf().groupId(FormulaSlot));
        }
        const FilterRun& at = runs[k];
        const ReductionList& list = *result[at.list];
        for (uint32_t r = at.begin; r < at.end; r++) {
            bool removed = canDeadlock(w, index, list, r);
            kept[at.list][r] = !removed;
            if (settings.monitor) settings.monitor->recordChecked(!removed);
        }
    });
    workers.clear();
    for (uint32_t l = 0; l < result.count; l++) {
        result[l]->keepOnly(kept[l]);
        kept[l] = GrowableArray<uint8_t>();
    }
}

uint32_t searchDelayableTransitions(const CausalIndex& index, const ConcurrencyRelation& relation, const BitSet& dead,
                                    ReductionLists& result, const ReductionSettings& settings) {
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
        {
            XorTreeFigures figures;  // its sets go before the enumeration
            search.encode(figures);
            if (monitor) monitor->searchEncoded(t, figures);
        }
        ModelProgress progress;
        uint32_t interval = settings.modelReportInterval;
        assert(interval >= 1);
        if (monitor)
            progress = [monitor, t, interval](uint64_t models) {
                if (models % interval == 0) monitor->modelsFound(t, models);
            };
        found[k] = search.enumerate(progress);
        if (monitor) monitor->searchDone(t, found[k]->count());
    }, weight.data, SearchMemoryShare * heaviest);
    result.appendAll(found);
    return delayable.count;
}

void findValidReductions(const Prefix& prefix, ReductionLists& result, const ReductionSettings& settings) {
    result.clearOwned();
    CausalIndex index(prefix);
    ConcurrencyRelation* relation = new ConcurrencyRelation(index);
    if (settings.relationReady) settings.relationReady(index, *relation);
    if (settings.monitor) settings.monitor->relationBuilt(relation->nodes.count, relation->edgeCount());
    BitSet dead;
    deadTransitions(prefix, dead);
    searchDelayableTransitions(index, *relation, dead, result, settings);
    delete relation;
    filterDeadlocks(prefix, index, result, settings);
}
