#ifndef VEXIL_REDUCE_FINDREDUCTIONS_H
#define VEXIL_REDUCE_FINDREDUCTIONS_H

#include "reduce/ReductionSearch.h"

// The whole computation: relation, one search per transition that may be
// delayed, ordering, deadlock filter and the count line. result is emptied and
// filled with owned records; dead receives the transitions without events.
// vexil uses solver number 1; other engines serve comparisons.
void findValidReductions(Prefix& prefix, BitSet& dead, ReductionList& result, unsigned solverNumber = 1);

// Runs the search of every transition that may be delayed (it has an event and
// reaches no input through dummies), in net order, appending the records to
// result unsorted. Returns the number of searches.
uint32_t searchDelayableTransitions(const CausalIndex& index, const ConcurrencyRelation& relation, const BitSet& dead,
                                    ReductionList& result, unsigned solverNumber = 1);

// By delayed transition, then kind, then set size, then members by number.
int reductionOrder(const Reduction* a, const Reduction* b);

// Removes, keeping the order of the rest, every record under which an event of
// the delayed transition can wait for ever. Cut-off states are detached for the
// pass and restored afterwards; the index is that of the prefix.
void DeadlockFilter(Prefix& prefix, const CausalIndex& index, ReductionList& result, unsigned solverNumber = 1);

#endif
