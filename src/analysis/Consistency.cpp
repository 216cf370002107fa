#include "analysis/Consistency.h"

#include <cassert>

namespace {

// Per signal, the parity of its events in e's local configuration, e included.
void signalParities(const CausalIndex& index, const SignalEdges& edges, uint32_t e, std::vector<uint8_t>& parity) {
    parity.assign(edges.count, 0);
    index.oddTransitions().forEach(e, [&](uint32_t t) {
        int32_t x = edges.signalOf[t];
        if (x >= 0) parity[x] ^= 1;
    });
}

}  // namespace

std::vector<bool> inconsistentSignals(const CausalIndex& index, const ConcurrencyRelation& relation,
                                      const SignalEdges& edges) {
    const Prefix& prefix = index.prefix();
    const uint32_t transitions = prefix.net->transitionCount();
    assert(edges.signalOf.size() == transitions && edges.rising.size() == transitions);
    std::vector<bool> bad(edges.count, false);
    std::vector<int8_t> initial(edges.count, -1);  // the value the events seen so far need
    std::vector<uint8_t> parity, other;
    for (uint32_t i = 0; i < prefix.eventCount(); i++) {
        const Event* e = prefix.event(i);
        int32_t x = edges.signalOf[e->transition->number - 1];
        if (x < 0) continue;
        signalParities(index, edges, i, parity);
        // Before e, x is v flipped once per earlier event of x in [e]; a rise needs 0 there.
        int8_t needed = static_cast<int8_t>((parity[x] ^ 1) ^ (edges.rising[e->transition->number - 1] ? 0 : 1));
        if (initial[x] >= 0 && initial[x] != needed) bad[x] = true;
        initial[x] = needed;
    }
    // Two events of one signal are concurrent exactly when their transitions are.
    std::vector<std::vector<uint32_t>> transitionsOf(edges.count);
    for (uint32_t t = 0; t < transitions; t++)
        if (edges.signalOf[t] >= 0) transitionsOf[edges.signalOf[t]].push_back(t);
    for (uint32_t x = 0; x < edges.count; x++) {
        const std::vector<uint32_t>& own = transitionsOf[x];
        for (size_t a = 0; a < own.size() && !bad[x]; a++)
            for (size_t b = a; b < own.size() && !bad[x]; b++) bad[x] = relation.concurrent(own[a], own[b]);
    }
    for (const Event* e : index.cutOffs()) {
        const CutOffState& state = e->cutOff;
        if (state.kind == CutOffState::NoCorrespondent) continue;
        signalParities(index, edges, e->number - 1, parity);
        if (state.kind == CutOffState::CorrespondentEvent)
            signalParities(index, edges, state.correspondent->number - 1, other);
        else
            other.assign(edges.count, 0);  // the initial configuration
        for (uint32_t x = 0; x < edges.count; x++)
            if (parity[x] != other[x]) bad[x] = true;
    }
    return bad;
}
