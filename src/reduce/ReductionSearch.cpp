#include "reduce/ReductionSearch.h"

#include "reduce/Gf2System.h"

namespace {

int compareNodeToIndex(ConcurrencyNode* const& node, const uint32_t& index) {
    return node->index < index ? -1 : (node->index > index ? 1 : 0);
}

}  // namespace

bool countParities(const CausalIndex& index, const Event* e, const Transition* t,
                   const GrowableArray<ConcurrencyNode*>& candidates, uint32_t choiceGroup, LiteralList& out) {
    const SetRows& rows = index.oddTransitions();
    uint32_t r = e->number - 1;
    out.clear();
    // From the shorter side: the odd transitions looked up among the
    // candidates, or the candidates looked up in the row.
    if (rows.count(r) < candidates.count) {
        rows.forEach(r, [&](uint32_t j) {
            uint32_t at = candidates.lowerBound(j, compareNodeToIndex);
            if (at < candidates.count && candidates[at]->index == j) out.append(makeLiteral(choiceGroup, at));
        });
    } else {
        for (uint32_t i = 0; i < candidates.count; i++)
            if (rows.contains(r, candidates[i]->index)) out.append(makeLiteral(choiceGroup, i));
    }
    uint32_t own = t->number - 1;
    uint32_t at = candidates.lowerBound(own, compareNodeToIndex);
    bool tIsCandidate = at < candidates.count && candidates[at]->index == own;
    return !tIsCandidate && rows.contains(r, own);
}

ReductionSearch::ReductionSearch(const CausalIndex& index, Transition* t, const ConcurrencyRelation& relation,
                                 unsigned solverNumber, Enumerator enumerator)
    : index(index),
      t(t),
      relation(relation),
      enumerator(enumerator),
      instance(solverNumber),
      choiceGroup(0),
      tree(instance, 0),  // the candidate choices are the first variable group after every reset
      marking(LiteralUninitialized) {
    relation.neighboursOf(t->number - 1, candidates);
}

ReductionSearch::~ReductionSearch() { delete rows; }

const GrowableArray<uint32_t>& ReductionSearch::positionsOf(const LiteralList& list) {
    positions.clear();
    for (const Literal& x : list) positions.append(x.index);
    return positions;
}

// The pairs of neighbouring candidates, for ascending i, then ascending j < i:
// each candidate's neighbour row is walked against the sorted candidates.
template <class Pair>
static void forNeighbourCandidates(const ConcurrencyRelation& relation,
                                   const GrowableArray<ConcurrencyNode*>& candidates, Pair pair) {
    GrowableArray<ConcurrencyNode*> near;
    for (uint32_t i = 1; i < candidates.count; i++) {
        relation.neighboursOf(candidates[i]->index, near);
        uint32_t j = 0;
        for (uint32_t k = 0; k < near.count && j < i; k++) {
            uint32_t index = near[k]->index;
            while (j < i && candidates[j]->index < index) j++;
            if (j < i && candidates[j]->index == index) pair(j, i);
        }
    }
}

// The clauses come for ascending i, then ascending j.
void ReductionSearch::encodeMutualExclusion() {
    ClauseGroup g = instance.groupId(FormulaSlot);
    forNeighbourCandidates(relation, candidates,
                           [&](uint32_t j, uint32_t i) { instance.addBinary(~choice(j), ~choice(i), g); });
    LiteralList some(candidates.count);
    for (uint32_t i = 0; i < candidates.count; i++) some.append(choice(i));
    instance.addClause(some, g);  // the empty clause when there is no candidate
}

// An event has an event of t in its local configuration exactly when it lies
// in the causal future of the events of t.
void ReductionSearch::findOutsideCandidates() {
    const SetRows& futures = index.causalFutures();
    const EventList& ofT = index.eventsOf(t);
    GrowableArray<uint64_t> inFuture = futures.emptyWords();
    for (const Event* e : ofT) futures.uniteInto(e->number - 1, inFuture.data);
    outside.clear();
    for (uint32_t i = 0; i < candidates.count; i++) {
        uint8_t out = 0;
        for (const Event* f : index.eventsOf(candidates[i]->index)) {
            uint32_t k = f->number - 1;
            if (!((inFuture[k >> 6] >> (k & 63)) & 1)) {
                out = 1;
                break;
            }
        }
        outside.append(out);
    }
}

// a is true exactly when no chosen transition has an event whose local
// configuration holds no event of t.
void ReductionSearch::encodeMarkingLiteral() {
    LiteralList none;
    for (uint32_t i = 0; i < candidates.count; i++)
        if (outside[i]) none.append(~choice(i));
    marking = instance.andOf(none, instance.groupId(FormulaSlot));
}

void ReductionSearch::addRecord(ReductionList& list, const GrowableArray<uint32_t>& chosen) {
    members.clear();
    uint32_t tokens = 1;
    for (uint32_t p : chosen) {
        members.append(candidates[p]->index);
        if (outside[p]) tokens = 0;
    }
    list.add(members.data, members.count, tokens);
}

Literal ReductionSearch::parityOfLocalConfiguration(const Event* e, bool& pi) {
    pi = countParities(index, e, t, candidates, choiceGroup, odd);
    Literal p = tree.xorLiteral(odd);
    return pi ? ~p : p;
}

void ReductionSearch::encodeSetEvents(bool clauses) {
    ClauseGroup g = instance.groupId(FormulaSlot);
    bool pi;
    for (uint32_t i = 0; i < candidates.count; i++) {
        for (const Event* e : index.eventsOf(candidates[i]->index)) {
            Literal p = parityOfLocalConfiguration(e, pi);
            if (rows) rows->addMemberRow(i, positionsOf(odd), !pi);
            if (!clauses) continue;
            Literal y = instance.xor2(marking, p, g);
            instance.addBinary(~choice(i), y, g);
        }
    }
}

void ReductionSearch::encodeEventsOfT(bool clauses) {
    ClauseGroup g = instance.groupId(FormulaSlot);
    bool pi;
    for (const Event* e : index.eventsOf(t)) {
        Literal p = parityOfLocalConfiguration(e, pi);
        if (rows) rows->addStandingRow(positionsOf(odd), !pi);
        if (clauses) instance.addUnit(p, g);
    }
}

// The implied place holds the same token parity after a cut-off event as
// after its correspondent.
void ReductionSearch::encodeCutOffs(bool clauses) {
    ClauseGroup g = instance.groupId(FormulaSlot);
    LiteralList both;
    for (const Event* e : cutOffs) {
        // Q and Q' are only counted: the tree gets their concatenation alone.
        // A side is negated when it reads ~a rather than a.
        both.clear();
        bool left = true;
        if (e->transition != t) {
            left = countParities(index, e, t, candidates, choiceGroup, odd);
            both.appendAll(odd);
        }
        bool right = false;  // the initial configuration: Q is empty and pi false
        const Event* correspondent = e->cutOff.correspondent;
        if (e->cutOff.kind == CutOffState::CorrespondentEvent && correspondent->transition == t) {
            right = true;
        } else if (e->cutOff.kind == CutOffState::CorrespondentEvent) {
            right = countParities(index, correspondent, t, candidates, choiceGroup, odd);
            both.appendAll(odd);
        }
        Literal x = tree.xorLiteral(both);
        if (left != right) x = ~x;
        if (rows) rows->addStandingRow(positionsOf(both), left != right);
        if (clauses) instance.addUnit(~x, g);
    }
}

// Rows over the choice variables: an event e of t needs Q(K)·x = 1 + pi(K) for
// its local configuration K; a cut-off needs its two sides' rows to agree, with
// the right-hand side set when exactly one side is negated (encodeCutOffs).
bool ReductionSearch::parityRowsContradict() {
    Gf2System rows(candidates.count);
    GrowableArray<uint32_t> unknowns;
    auto addOdd = [&](const Event* e) {
        bool pi = countParities(index, e, t, candidates, choiceGroup, odd);
        for (const Literal& x : odd) unknowns.append(x.index);
        return pi;
    };
    for (const Event* e : index.eventsOf(t)) {
        unknowns.clear();
        rows.add(unknowns, !addOdd(e));
    }
    for (const Event* e : cutOffs) {
        if (rows.contradictory()) break;
        unknowns.clear();
        bool left = e->transition == t || addOdd(e);
        const Event* correspondent = e->cutOff.correspondent;
        bool right = false;
        if (e->cutOff.kind == CutOffState::CorrespondentEvent)
            right = correspondent->transition == t || addOdd(correspondent);
        rows.add(unknowns, left != right);
    }
    return rows.contradictory();
}

// A cut-off concerning neither t nor a candidate has equal sides: its row is
// empty, its parity set too (nothing is registered) and its clause is true.
// Without a known correspondent there is no configuration to compare with:
// such a cut-off contributes no constraint and is never listed.
void ReductionSearch::findConcerningCutOffs() {
    GrowableArray<uint32_t> positions;
    const uint32_t *begin, *end;
    index.cutOffsConcerning(t->number - 1, begin, end);
    for (const uint32_t* p = begin; p < end; p++) positions.append(*p);
    for (const ConcurrencyNode* c : candidates) {
        index.cutOffsConcerning(c->index, begin, end);
        for (const uint32_t* p = begin; p < end; p++) positions.append(*p);
    }
    positions.sort(compareUnsigned);
    cutOffs.clear();
    for (uint32_t k = 0; k < positions.count; k++)
        if (k == 0 || positions[k] != positions[k - 1]) cutOffs.append(index.cutOffs()[positions[k]]);
}

void ReductionSearch::encode(XorTreeFigures& figures) {
    if (candidates.count == 0) {
        // Every parity set is empty: nothing is registered.
        decided = true;
        tree.handSets(figures);
        return;
    }
    instance.reset();
    choiceGroup = instance.addVariableGroup("candidates", candidates.count);
    findConcerningCutOffs();
    decided = parityRowsContradict();
    // Without a formula (decided, or enumerated by backtracking) the steps only
    // register the parity sets, and the backtracking rows when there are some.
    bool formula = !decided && enumerator == Enumerator::Sat;
    if (!decided && !formula) setUpBacktracking();
    if (formula) {
        encodeMutualExclusion();
        findOutsideCandidates();
        encodeMarkingLiteral();
    }
    encodeSetEvents(formula);
    encodeEventsOfT(formula);
    encodeCutOffs(formula);
    if (formula)
        figures.setWeights(tree.emitClauses(instance.groupId(FormulaSlot)));
    else
        tree.handSets(figures);
}

// The rows come from the encoding steps, which register the same parity sets
// with the tree as the formula would.
void ReductionSearch::setUpBacktracking() {
    // Candidates in the order of their first events, so that a candidate's
    // rows, which read the candidates of its events' pasts, meet decided ones.
    GrowableArray<uint32_t> order(candidates.count);
    for (uint32_t i = 0; i < candidates.count; i++) order.append(i);
    auto first = [&](uint32_t i) { return index.eventsOf(candidates[i]->index)[0]->number; };
    order.sort([&](uint32_t a, uint32_t b) {
        uint32_t x = first(a), y = first(b);
        return x != y ? (x < y ? -1 : 1) : (a < b ? -1 : (a > b ? 1 : 0));
    });
    rows = new MaximalSetEnumerator(order);
    forNeighbourCandidates(relation, candidates, [&](uint32_t j, uint32_t i) { rows->addNeighbours(j, i); });
    findOutsideCandidates();
    for (uint32_t i = 0; i < candidates.count; i++)
        if (outside[i]) rows->setOutside(i);
}

// The enumerator goes before the records are sorted: it holds most of the
// search's memory.
ReductionList* ReductionSearch::enumerateBacktracking(const ModelProgress& progress) {
    rows->onProgress = progress;
    rows->run();
    ReductionList* result = new ReductionList(t);
    for (uint32_t k = 0; k < rows->setCount(); k++) {
        rows->set(k, positions);
        addRecord(*result, positions);
    }
    delete rows;
    rows = nullptr;
    result->sort();
    result->shrinkToFit();
    return result;
}

ReductionList* ReductionSearch::enumerate(const ModelProgress& progress) {
    if (decided) return new ReductionList(t);
    if (rows) return enumerateBacktracking(progress);
    LiteralList choices(candidates.count);
    for (uint32_t i = 0; i < candidates.count; i++) choices.append(choice(i));
    TernaryVectorList* models = instance.enumerateMaximal(choices, instance.groupId(BlockingSlot), progress);
    ReductionList* result = new ReductionList(t);
    for (const TernaryVector* v : *models) {
        positions.clear();
        for (uint32_t i = 0; i < candidates.count; i++)
            if (v->isAny(i) || v->valueAt(i) != 0) positions.append(i);
        addRecord(*result, positions);
    }
    models->clearOwned();
    delete models;
    result->sort();
    result->shrinkToFit();
    return result;
}
