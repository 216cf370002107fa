/*
 * Unfolds a net and names its first signal found inconsistent on the prefix.
 */
#include "apply/NetConsistency.h"

#include <vector>

#include "analysis/Consistency.h"
#include "apply/SignalCodes.h"
#include "model/PrefixReader.h"
#include "unfold/Unfolder.h"

std::string inconsistentSignal(const StgNet& net, size_t maxEvents) {
    PrefixDescription unfolding;
    std::string problem;
    if (!unfold(net, unfolding, problem, maxEvents)) return std::string();
    Signals signals = signalsOf(net);
    SignalEdges edges;
    edges.count = static_cast<uint32_t>(signals.names.size());
    edges.signalOf = signals.signalOf;
    edges.rising = signals.rising;
    Prefix* prefix = buildPrefix(std::move(unfolding));
    std::vector<bool> bad;
    {
        // The inner scope destroys the index and the relation before the prefix they were built
        // from is deleted.
        CausalIndex index(*prefix);
        ConcurrencyRelation relation(index);
        bad = inconsistentSignals(index, relation, edges);
    }
    delete prefix->net;
    delete prefix;
    // A signal has the same number in edges, bad and names, so the lowest bad number wins.
    for (uint32_t x = 0; x < edges.count; x++)
        if (bad[x]) return signals.names[x];
    return std::string();
}
