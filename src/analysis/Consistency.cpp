#include "analysis/Consistency.h"

#include <algorithm>
#include <cassert>

namespace {

// The parity of the members of row r that are in the ascending list own, by
// whichever walk is shortest: own's members, the row's runs, or the row.
int parityIn(const SetRows& rows, uint32_t r, const std::vector<uint32_t>& own, const std::vector<int32_t>& signalOf,
             int32_t x) {
    int parity = 0;
    uint32_t runs = 0;
    const uint32_t* run = rows.isDense(r) ? nullptr : rows.runsOf(r, runs);
    if (run && uint64_t(runs) * 32 < own.size()) {
        for (uint32_t k = 0; k < runs; k++)
            parity ^= static_cast<int>(std::upper_bound(own.begin(), own.end(), run[2 * k + 1]) -
                                       std::lower_bound(own.begin(), own.end(), run[2 * k])) & 1;
    } else if (rows.count(r) < own.size()) {
        rows.forEach(r, [&](uint32_t t) { parity ^= signalOf[t] == x ? 1 : 0; });
    } else {
        for (uint32_t t : own) parity ^= rows.contains(r, t) ? 1 : 0;
    }
    return parity;
}

}  // namespace

std::vector<bool> inconsistentSignals(const CausalIndex& index, const ConcurrencyRelation& relation,
                                      const SignalEdges& edges) {
    const Prefix& prefix = index.prefix();
    const SetRows& odd = index.oddTransitions();
    const uint32_t transitions = prefix.net->transitionCount();
    assert(edges.signalOf.size() == transitions && edges.rising.size() == transitions);
    std::vector<bool> bad(edges.count, false);
    std::vector<std::vector<uint32_t>> transitionsOf(edges.count);
    for (uint32_t t = 0; t < transitions; t++)
        if (edges.signalOf[t] >= 0) transitionsOf[edges.signalOf[t]].push_back(t);

    std::vector<int8_t> initial(edges.count, -1);  // the value the events seen so far need
    for (uint32_t i = 0; i < prefix.eventCount(); i++) {
        const Event* e = prefix.event(i);
        int32_t x = edges.signalOf[e->transition->number - 1];
        if (x < 0) continue;
        int parity = parityIn(odd, i, transitionsOf[x], edges.signalOf, x);
        // Before e, x is v flipped once per earlier event of x in [e]; a rise needs 0 there.
        int8_t needed = static_cast<int8_t>((parity ^ 1) ^ (edges.rising[e->transition->number - 1] ? 0 : 1));
        if (initial[x] >= 0 && initial[x] != needed) bad[x] = true;
        initial[x] = needed;
    }

    // Two events of one signal are concurrent exactly when their transitions are: each transition's
    // neighbours or the signal's transitions, whichever are fewer.
    GrowableArray<ConcurrencyNode*> neighbours;
    for (uint32_t x = 0; x < edges.count; x++) {
        const std::vector<uint32_t>& own = transitionsOf[x];
        for (size_t a = 0; a < own.size() && !bad[x]; a++) {
            if (relation.degree(own[a]) < own.size()) {
                relation.neighboursOf(own[a], neighbours);
                for (const ConcurrencyNode* n : neighbours) bad[x] = bad[x] || edges.signalOf[n->index] == int32_t(x);
            } else {
                for (uint32_t b : own) bad[x] = bad[x] || relation.concurrent(own[a], b);
            }
        }
    }

    // A cut-off and its correspondent differ in x when the symmetric difference of their rows holds an
    // odd number of x's transitions.
    std::vector<uint8_t> flips(edges.count, 0);
    std::vector<uint32_t> touched;
    auto flipRow = [&](uint32_t r) {
        odd.forEach(r, [&](uint32_t t) {
            int32_t x = edges.signalOf[t];
            if (x < 0) return;
            if (flips[x] == 0) touched.push_back(static_cast<uint32_t>(x));
            flips[x] = static_cast<uint8_t>((flips[x] ^ 1) | 2);  // bit 0 the parity, bit 1 touched
        });
    };
    for (const Event* e : index.cutOffs()) {
        const CutOffState& state = e->cutOff;
        if (state.kind == CutOffState::NoCorrespondent) continue;
        flipRow(e->number - 1);
        if (state.kind == CutOffState::CorrespondentEvent) flipRow(state.correspondent->number - 1);
        for (uint32_t x : touched) {
            if (flips[x] & 1) bad[x] = true;
            flips[x] = 0;
        }
        touched.clear();
    }
    return bad;
}
