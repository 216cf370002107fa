#ifndef VEXIL_REDUCE_FINDREDUCTIONS_H
#define VEXIL_REDUCE_FINDREDUCTIONS_H

#include <functional>

#include "reduce/ReductionSearch.h"

// The figures of a run, handed to the caller as they become known. Whatever
// the number of threads, what a monitor writes on the error stream appears in
// this order: the relation's size, then one XOR tree per search in net order,
// each between the search's encoding and its enumeration (after the messages
// of earlier searches, before its own solver messages). searchEncoded runs on
// the thread of the search; figures.weights() builds the search's tree unless
// its formula did, so a monitor asks for them only when it prints them.
class ReductionMonitor {
public:
    virtual ~ReductionMonitor() {}
    virtual void relationBuilt(uint32_t /*nodes*/, uint32_t /*edges*/) {}
    virtual void searchEncoded(const Transition* /*t*/, XorTreeFigures& /*figures*/) {}
    // Progress, from any thread and in any order within a stage: the searches
    // begin; one search starts, finds models as it goes (every
    // modelReportInterval of them) and ends with its records, all three on
    // the thread of that search; the filter begins, one record is checked and
    // kept or removed.
    virtual void searchesStarted(uint32_t /*searches*/) {}
    virtual void searchStarted(const Transition* /*t*/) {}
    virtual void modelsFound(const Transition* /*t*/, uint64_t /*models*/) {}
    virtual void searchDone(const Transition* /*t*/, uint32_t /*records*/) {}
    virtual void filterStarted(uint32_t /*records*/) {}
    virtual void recordChecked(bool /*kept*/) {}
};

struct ReductionSettings {
    unsigned solverNumber = SolverMiniSat;  // vexil's engine; the others serve comparisons
    Enumerator enumerator = Enumerator::Backtrack;
    unsigned jobs = 1;                    // threads for the searches and the filter; 0: one per hardware thread
    ReductionMonitor* monitor = nullptr;  // not owned; none drops the figures
    uint32_t modelReportInterval = 16;    // models between two modelsFound of a search; at least 1
    // When set, only the transitions whose bit (by net position) is set are
    // searched, of those that may be delayed; not owned.
    const BitSet* delayOnly = nullptr;
    // When set, shown the index and the relation once they are built, before
    // the relation's size is reported, on the caller's thread.
    std::function<void(const CausalIndex&, const ConcurrencyRelation&)> relationReady;
};

// The whole computation: relation, one search per transition that may be
// delayed, and deadlock filter. result is emptied and filled with one owned
// list per search, in net order, each sorted: the lists in order are the
// records in reductionOrder, and their record count is the number of valid
// reductions.
void findValidReductions(const Prefix& prefix, ReductionLists& result,
                         const ReductionSettings& settings = ReductionSettings());

// Runs the search of every transition that may be delayed (it has an event and
// reaches no input through dummies), in net order, appending one list per
// search to result; with delayOnly, of those selected only. Returns the number
// of searches.
uint32_t searchDelayableTransitions(const CausalIndex& index, const ConcurrencyRelation& relation, const BitSet& dead,
                                    ReductionLists& result, const ReductionSettings& settings = ReductionSettings());

// Removes, keeping the order of the rest, every record under which an event of
// the delayed transition can wait for ever, asking about the prefix read
// without cut-offs; the index is that of the prefix.
void filterDeadlocks(const Prefix& prefix, const CausalIndex& index, ReductionLists& result,
                     const ReductionSettings& settings = ReductionSettings());

#endif
