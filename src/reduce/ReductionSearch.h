#ifndef VEXIL_REDUCE_REDUCTIONSEARCH_H
#define VEXIL_REDUCE_REDUCTIONSEARCH_H

#include <functional>

#include "reduce/MaximalSetEnumerator.h"
#include "reduce/Reduction.h"
#include "analysis/CausalIndex.h"
#include "analysis/ConcurrencyRelation.h"
#include "sat/CnfInstance.h"
#include "sat/XorSetTree.h"

// How the maximal sets are enumerated: by backtracking over the candidates
// with the parity rows in echelon form, or by a SAT solver over the formula
// with one blocking clause per model. Both yield the same sets.
enum class Enumerator : uint8_t { Backtrack, Sat };

// Finds the inclusion-maximal sets S of transitions concurrent with t, pairwise
// not concurrent, such that an implied place from S to t keeps a consistent
// token parity after every event of S and of t and at every cut-off. Each set
// becomes one record; the caller owns the list.
class ReductionSearch {
public:
    // vexil uses solver number 1; other engines serve comparisons.
    ReductionSearch(const CausalIndex& index, Transition* t, const ConcurrencyRelation& relation,
                    unsigned solverNumber = SolverMiniSat, Enumerator enumerator = Enumerator::Backtrack);
    ~ReductionSearch();
    ReductionSearch(const ReductionSearch&) = delete;
    ReductionSearch& operator=(const ReductionSearch&) = delete;

    // Builds the formula, or for the backtracking enumerator its rows alone;
    // figures receive those of its XOR tree, which are those of the formula
    // either way: the formula's tree is built, the others only when their
    // figures are asked for. A search with no candidate, or whose standing
    // parity equations contradict each other, is decided here: it has no model.
    void encode(XorTreeFigures& figures);
    // The maximal models of the encoded formula, one record each, in the order
    // of ReductionList::sort. progress, when set, is told the models found so
    // far as the enumeration goes, on the caller's thread.
    ReductionList* enumerate(const ModelProgress& progress = ModelProgress());

private:
    const CausalIndex& index;
    Transition* t;
    const ConcurrencyRelation& relation;
    GrowableArray<ConcurrencyNode*> candidates;  // C, ascending transition number
    Enumerator enumerator;
    CnfInstance instance;
    uint32_t choiceGroup;
    XorSetTree tree;
    Literal marking;  // a: its value in a model is the initial token count
    // By candidate position: some event of the candidate has no event of t in
    // its local configuration.
    GrowableArray<uint8_t> outside;
    LiteralList odd;
    bool decided = false;  // unsatisfiable without a formula
    MaximalSetEnumerator* rows = nullptr;  // owned; the backtracking problem
    GrowableArray<uint32_t> positions;     // scratch: the row of odd, a model's candidates
    GrowableArray<uint32_t> members;       // scratch: a record's transition indices
    // The cut-offs whose parity rows are not empty for this search, in prefix order.
    EventList cutOffs;

    Literal choice(uint32_t i) const { return makeLiteral(choiceGroup, i); }
    void findConcerningCutOffs();
    void encodeMutualExclusion();
    void setUpBacktracking();
    ReductionList* enumerateBacktracking(const ModelProgress& progress);
    // The positions of a list of choice literals, into positions.
    const GrowableArray<uint32_t>& positionsOf(const LiteralList& list);
    void findOutsideCandidates();
    void encodeMarkingLiteral();
    // P(K) for the local configuration of e, also returning pi(K) and Q(K) in odd.
    Literal parityOfLocalConfiguration(const Event* e, bool& pi);
    // Appends the set of the listed candidate positions (ascending) to list,
    // with one token when none of them is outside.
    void addRecord(ReductionList& list, const GrowableArray<uint32_t>& chosen);
    // The parity rows that hold in every model, those of the events of t and
    // of the cut-offs, have no solution over GF(2).
    bool parityRowsContradict();
    // Without clauses, the three only register their parity sets with the
    // tree, in the order the formula would; with rows, they also hand their
    // parity rows to it.
    void encodeSetEvents(bool clauses);
    void encodeEventsOfT(bool clauses);
    void encodeCutOffs(bool clauses);
};

// For K the local configuration of e, read from the index: returns pi(K),
// toggled by every event of t when t is not a candidate, and out becomes Q(K),
// the positive choice literals of the candidates with an odd number of events in K.
bool countParities(const CausalIndex& index, const Event* e, const Transition* t,
                   const GrowableArray<ConcurrencyNode*>& candidates, uint32_t choiceGroup, LiteralList& out);

#endif
