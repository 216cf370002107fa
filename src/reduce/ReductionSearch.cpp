#include "reduce/ReductionSearch.h"

namespace {

int compareNodeToIndex(ConcurrencyNode* const& node, const uint32_t& index) {
    return node->index < index ? -1 : (node->index > index ? 1 : 0);
}

}  // namespace

bool countParities(const EventList& configuration, const Transition* t,
                   const GrowableArray<ConcurrencyNode*>& candidates, uint32_t choiceGroup, LiteralList& out) {
    GrowableArray<uint8_t> counts(candidates.count);
    for (uint32_t i = 0; i < candidates.count; i++) counts.append(0);
    bool pi = false;
    for (const Event* f : configuration) {
        uint32_t index = f->transition->number - 1;
        uint32_t at = candidates.lowerBound(index, compareNodeToIndex);
        if (at < candidates.count && candidates[at]->index == index) counts[at] ^= 1;
        else if (f->transition == t) pi = !pi;
    }
    out.clear();
    for (uint32_t i = 0; i < candidates.count; i++)
        if (counts[i]) out.append(makeLiteral(choiceGroup, i));
    return pi;
}

bool countParities(const CausalIndex& index, const Event* e, const Transition* t,
                   const GrowableArray<ConcurrencyNode*>& candidates, uint32_t choiceGroup, LiteralList& out) {
    const SetRows& rows = index.oddTransitions();
    uint32_t r = e->number - 1;
    out.clear();
    bool tIsCandidate = false;
    for (uint32_t i = 0; i < candidates.count; i++) {
        if (candidates[i]->transition == t) tIsCandidate = true;
        if (rows.contains(r, candidates[i]->index)) out.append(makeLiteral(choiceGroup, i));
    }
    return !tIsCandidate && rows.contains(r, t->number - 1);
}

ReductionSearch::ReductionSearch(const CausalIndex& index, Transition* t, const ConcurrencyRelation& relation,
                                 unsigned solverNumber)
    : index(index),
      t(t),
      candidates(relation.nodeOf(t)->neighbours),
      instance(solverNumber),
      choiceGroup(0),
      tree(instance, 0),  // "CR" is the first variable group after every reset
      marking(LiteralUninitialized) {}

ReductionSearch::~ReductionSearch() = default;

void ReductionSearch::encodeMutualExclusion() {
    ClauseGroup g = instance.groupId(0);
    for (uint32_t i = 1; i < candidates.count; i++)
        for (uint32_t j = 0; j < i; j++)
            if (isNeighbour(candidates[i], candidates[j])) instance.addBinary(~choice(j), ~choice(i), g);
    LiteralList some(candidates.count);
    for (uint32_t i = 0; i < candidates.count; i++) some.append(choice(i));
    instance.addClause(some, g);  // the empty clause when there is no candidate
}

// An event has an event of t in its local configuration exactly when it lies
// in the causal future of the events of t.
void ReductionSearch::findOutsideCandidates() {
    const SetRows& futures = index.causalFutures();
    const EventList& ofT = index.eventsOf(t);
    GrowableArray<uint64_t> inFuture(futures.words());
    for (uint32_t k = 0; k < futures.words(); k++) inFuture.append(0);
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
    marking = instance.andOf(none, instance.groupId(0));
}

void ReductionSearch::markedFlag(Reduction& record) const {
    record.n = 1;
    for (uint32_t i = 0, j = 0; i < record.set.count; i++) {
        while (candidates[j]->transition != record.set[i]) j++;
        if (outside[j]) record.n = 0;
    }
}

Literal ReductionSearch::parityOfLocalConfiguration(const Event* e, bool& pi) {
    pi = countParities(index, e, t, candidates, choiceGroup, odd);
    Literal p = tree.xorLiteral(odd);
    return pi ? ~p : p;
}

void ReductionSearch::encodeSetEvents() {
    ClauseGroup g = instance.groupId(0);
    bool pi;
    for (uint32_t i = 0; i < candidates.count; i++) {
        for (const Event* e : index.eventsOf(candidates[i]->index)) {
            Literal y = instance.xor2(marking, parityOfLocalConfiguration(e, pi), g);
            instance.addBinary(~choice(i), y, g);
        }
    }
}

void ReductionSearch::encodeEventsOfT() {
    ClauseGroup g = instance.groupId(0);
    bool pi;
    for (const Event* e : index.eventsOf(t)) instance.addUnit(parityOfLocalConfiguration(e, pi), g);
}

// The implied place holds the same token parity after a cut-off event as
// after its correspondent.
void ReductionSearch::encodeCutOffs() {
    ClauseGroup g = instance.groupId(0);
    LiteralList both;
    for (const Event* e : index.cutOffs()) {
        // Without a known correspondent there is no configuration to compare
        // with: such a cut-off contributes no constraint.
        if (e->cutOff.kind == CutOffState::NoCorrespondent) continue;
        bool pi;
        both.clear();
        Literal left = marking;
        if (e->transition == t) {
            left = ~marking;
        } else {
            parityOfLocalConfiguration(e, pi);
            both.appendAll(odd);
            if (pi) left = ~marking;
        }
        Literal right = marking;
        const Event* correspondent = e->cutOff.correspondent;
        if (e->cutOff.kind == CutOffState::CorrespondentEvent && correspondent->transition == t) {
            right = ~marking;
        } else if (e->cutOff.kind == CutOffState::CorrespondentEvent) {
            parityOfLocalConfiguration(correspondent, pi);
            both.appendAll(odd);
            if (pi) right = ~marking;
        }
        // The initial configuration: Q is empty and pi false.
        Literal x = tree.xorLiteral(both);
        if (left == ~right) x = ~x;
        instance.addUnit(~x, g);
    }
}

XorTreeWeights ReductionSearch::encode() {
    instance.reset();
    choiceGroup = instance.addVariableGroup("CR", candidates.count);
    encodeMutualExclusion();
    findOutsideCandidates();
    encodeMarkingLiteral();
    encodeSetEvents();
    encodeEventsOfT();
    encodeCutOffs();
    return tree.emitClauses(instance.groupId(0));
}

ReductionList* ReductionSearch::run() {
    encode();
    return enumerate();
}

ReductionList* ReductionSearch::enumerate() {
    LiteralList choices(candidates.count);
    for (uint32_t i = 0; i < candidates.count; i++) choices.append(choice(i));
    TernaryVectorList* models = instance.enumerateMaximal(choices, instance.groupId(1));
    ReductionList* result = new ReductionList();
    for (const TernaryVector* v : *models) {
        Reduction* record = new Reduction();
        record->t = t;
        for (uint32_t i = 0; i < candidates.count; i++)
            if (v->isAny(i) || v->valueAt(i) != 0) record->set.append(candidates[i]->transition);
        markedFlag(*record);
        result->append(record);
    }
    models->clearOwned();
    delete models;
    return result;
}
