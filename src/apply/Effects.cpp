/*
 * Walks a state graph once to count its states, the codes in conflict and the pairs of transitions
 * concurrent somewhere. The two overloads at the end differ in how a state finds its code: an
 * original state has its own, a reduced state takes that of the original state it maps to.
 * Conflicts gather in a map by code and pairs in a matrix, and both are totalled after the walk.
 */
#include "apply/Effects.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

bool enables(const StateGraph& g, uint32_t s, uint32_t t) {
    for (uint32_t e = g.firstEdge[s]; e < g.firstEdge[s + 1]; e++)
        if (g.edgeTransition[e] == t) return true;
    return false;
}

// codeState[s]: the state of the original whose code s has (null: s itself).
NetEffects effects(const StateGraph& g, const std::vector<uint32_t>* codeState, const StateCodes& codes,
                   const Signals& signals, CountRule rule) {
    NetEffects f;
    const uint32_t words = codes.words;
    // Per code: the non-input signals enabled at the first state with it, and whether another state differs.
    std::unordered_map<std::string, std::pair<std::string, bool>> byCode;
    std::vector<uint64_t> enabled(words);
    const size_t transitions = signals.signalOf.size();
    // Only the cell with the smaller transition first is set, so a pair met in many states counts
    // once: with 5 transitions, the pair of 3 and 1 is cell 1 * 5 + 3 = 8.
    std::vector<bool> concurrent(transitions * transitions, false);
    for (uint32_t s = 0; s < g.stateCount(); s++) {
        std::fill(enabled.begin(), enabled.end(), 0);
        bool counted = true;  // every edge of a safe net's state is an enabled transition
        for (uint32_t e = g.firstEdge[s]; e < g.firstEdge[s + 1]; e++) {
            int32_t x = signals.signalOf[g.edgeTransition[e]];
            if (x >= 0 && !signals.input[x]) enabled[x / 64] |= uint64_t(1) << (x % 64);
            if (x < 0 && rule == CountRule::Stable) counted = false;
            for (uint32_t k = g.firstEdge[s]; k < e; k++) {
                uint32_t a = g.edgeTransition[k], b = g.edgeTransition[e];
                if (a != b && enables(g, g.edgeTarget[k], b) && enables(g, g.edgeTarget[e], a))
                    concurrent[std::min(a, b) * transitions + std::max(a, b)] = true;
            }
        }
        // Stands after the edge loop so that the concurrent pairs found in a skipped marking still
        // count.
        if (!counted) continue;
        f.states++;
        const uint64_t* code = codes.of(codeState ? (*codeState)[s] : s);
        std::string key(reinterpret_cast<const char*>(code), words * sizeof(uint64_t));
        std::string set(reinterpret_cast<const char*>(enabled.data()), words * sizeof(uint64_t));
        auto found = byCode.emplace(key, std::make_pair(set, false));
        // Comparing with the first set is enough: if two states of a code differ, at least one of
        // them differs from the first.
        if (!found.second && found.first->second.first != set) found.first->second.second = true;
    }
    for (const auto& c : byCode) f.conflictCodes += c.second.second;
    for (bool c : concurrent) f.concurrentPairs += c;
    return f;
}

}  // namespace

std::string countText(double n) {
    // 2^53 itself already takes the exponent form, "9.007e+15".
    if (n < 9007199254740992.0) return std::to_string(static_cast<uint64_t>(n));
    char text[32];
    std::snprintf(text, sizeof text, "%.3e", n);
    return text;
}

NetEffects effectsOf(const NetStates& original, const StateCodes& codes, const Signals& signals, CountRule rule) {
    return effects(original.graph, nullptr, codes, signals, rule);
}

NetEffects effectsOf(const ReducedStates& reduced, const StateCodes& codes, const Signals& signals, CountRule rule) {
    return effects(reduced.graph, &reduced.original, codes, signals, rule);
}
