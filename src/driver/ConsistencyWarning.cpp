/*
 * Numbers the signals that are not dummies 0, 1, 2 and so on, passes the transitions to
 * inconsistentSignals in those numbers, and warns about the lowest one flagged.
 */
#include "driver/ConsistencyWarning.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "analysis/Consistency.h"
#include "report/Messages.h"

void warnIfInconsistent(const CausalIndex& index, const ConcurrencyRelation& relation, const char* path) {
    const Net& net = *index.prefix().net;
    SignalEdges edges;
    std::vector<const Signal*> signals;
    std::unordered_map<const Signal*, int32_t> number;
    for (uint32_t i = 0; i < net.transitionCount(); i++) {
        const Transition* t = net.transition(i);
        // Stays -1 for a dummy, which is still pushed below so that signalOf and rising remain
        // indexed by transition position.
        int32_t x = -1;
        if (t->signal->type != SignalDummy) {
            // A signal seen before keeps its number: transitions of a, b, a get 0, 1, 0.
            auto found = number.emplace(t->signal, static_cast<int32_t>(signals.size()));
            if (found.second) signals.push_back(t->signal);
            x = found.first->second;
        }
        edges.signalOf.push_back(x);
        edges.rising.push_back(t->sign == '+');
    }
    edges.count = static_cast<uint32_t>(signals.size());
    std::vector<bool> bad = inconsistentSignals(index, relation, edges);
    for (uint32_t x = 0; x < edges.count; x++)
        if (bad[x]) {
            reportWarning("%s: the net is not consistent: no initial value of %s fits every transition of it", path,
                          signals[x]->name.c_str());
            // One warning per net, however many signals are flagged.
            return;
        }
}
