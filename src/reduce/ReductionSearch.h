#ifndef VEXIL_REDUCE_REDUCTIONSEARCH_H
#define VEXIL_REDUCE_REDUCTIONSEARCH_H

#include "reduce/Reduction.h"
#include "analysis/ConcurrencyRelation.h"
#include "analysis/PrefixQueries.h"
#include "sat/CnfInstance.h"
#include "sat/XorSetTree.h"

typedef GrowableArray<Reduction*> ReductionList;  // owns its records

// Finds the inclusion-maximal sets S of transitions concurrent with t, pairwise
// not concurrent, such that an implied place from S to t keeps a consistent
// token parity after every event of S and of t and at every cut-off. Each set
// becomes one record; the caller owns the list and its records.
class ReductionSearch {
public:
    // vexil uses solver number 1; other engines serve comparisons.
    ReductionSearch(const Prefix& prefix, Transition* t, const ConcurrencyRelation& relation,
                    unsigned solverNumber = 1);
    ~ReductionSearch();
    ReductionSearch(const ReductionSearch&) = delete;
    ReductionSearch& operator=(const ReductionSearch&) = delete;

    // Builds the formula; returns the figures of its XOR tree.
    XorTreeWeights encode();
    // The maximal models of the encoded formula, one record each.
    ReductionList* enumerate();
    // encode, then enumerate.
    ReductionList* run();

private:
    const Prefix& prefix;
    Transition* t;
    const GrowableArray<ConcurrencyNode*>& candidates;  // C, ascending transition number
    GrowableArray<EventList*> eventsOf;                  // owned lists, by transition index
    CnfInstance instance;
    uint32_t choiceGroup;
    XorSetTree tree;
    Literal marking;  // a: its value in a model is the initial token count
    EventList configuration;
    BitSet scratch;
    LiteralList odd;

    Literal choice(uint32_t i) const { return makeLiteral(choiceGroup, i); }
    void encodeMutualExclusion();
    void encodeMarkingLiteral();
    // P(K) for the local configuration of e, also returning pi(K) and Q(K) in odd.
    Literal parityOfLocalConfiguration(const Event* e, bool& pi);
    void encodeSetEvents();
    void encodeEventsOfT();
    void encodeCutOffs();
};

// pi(K): toggled by every event of t when t is not a candidate. out becomes Q(K):
// the positive choice literals of the candidates with an odd number of events in K.
bool countParities(const EventList& configuration, const Transition* t,
                   const GrowableArray<ConcurrencyNode*>& candidates, uint32_t choiceGroup, LiteralList& out);

// n = 1 when every event of a transition of the set has an event of t in its
// local configuration, else 0.
void markedFlag(const Prefix& prefix, Reduction& record);

#endif
