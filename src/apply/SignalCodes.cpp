#include "apply/SignalCodes.h"

#include <unordered_map>

#include "util/BitSet.h"

Signals signalsOf(const StgNet& net) {
    Signals s;
    std::unordered_map<std::string, int32_t> index;
    for (const std::string& label : net.transitions) {
        // With no dot, find gives npos and npos + 1 wraps to 0, so the whole label is kept.
        // "O.x+/2" becomes "x+/2", then "x+", which is a rise of signal x.
        std::string name = label.substr(label.find('.') + 1);
        name = name.substr(0, name.find('/'));
        if (label.compare(0, 2, "d.") == 0 || name.empty() || (name.back() != '+' && name.back() != '-')) {
            // Both vectors get an entry here too, since they are indexed by transition number.
            s.signalOf.push_back(-1);
            s.rising.push_back(false);
            continue;
        }
        s.rising.push_back(name.back() == '+');
        name.pop_back();
        // emplace keeps an existing entry, so x+ and x- share one number, and the input flag comes
        // from the first label seen.
        auto found = index.emplace(name, static_cast<int32_t>(s.names.size()));
        if (found.second) {
            s.names.push_back(name);
            s.input.push_back(label.compare(0, 2, "i.") == 0);
        }
        s.signalOf.push_back(found.first->second);
    }
    return s;
}

bool stateCodes(const StateGraph& g, const Signals& signals, StateCodes& codes, std::string& inconsistent) {
    const uint32_t n = g.stateCount(), words = static_cast<uint32_t>(signals.names.size() / 64 + 1);
    auto bit = [&](const uint64_t* code, int32_t x) { return (code[x / 64] >> (x % 64)) & 1; };
    // First the flips along the parent path of each state (parents come first), then the initial values.
    codes.words = words;
    codes.bits.assign(size_t(n) * words, 0);
    for (uint32_t s = 1; s < n; s++) {
        for (uint32_t w = 0; w < words; w++) codes.bits[size_t(s) * words + w] = codes.bits[size_t(g.parent[s]) * words + w];
        int32_t x = signals.signalOf[g.parentTransition[s]];
        if (x >= 0) codes.bits[size_t(s) * words + x / 64] ^= uint64_t(1) << (x % 64);
    }
    // Each signal is judged on its own, so that the one named is the first inconsistent signal, whatever
    // the order of the edges: the BDDs name that one too.
    std::vector<int> initial(signals.names.size(), -1);
    std::vector<bool> bad(signals.names.size(), false);
    for (uint32_t s = 0; s < n; s++)
        for (uint32_t e = g.firstEdge[s]; e < g.firstEdge[s + 1]; e++) {
            int32_t x = signals.signalOf[g.edgeTransition[e]];
            const uint64_t *before = codes.of(s), *after = codes.of(g.edgeTarget[e]);
            // Two paths to the same state must flip every signal as often, modulo 2.
            for (uint32_t w = 0; w < words; w++) {
                uint64_t diff = before[w] ^ after[w] ^ (x >= 0 && x / 64 == int32_t(w) ? uint64_t(1) << (x % 64) : 0);
                for (; diff; diff &= diff - 1) bad[w * 64 + lowestBit(diff)] = true;
            }
            if (x < 0) continue;
            // The value before is the initial one flipped here; a rise needs 0 there, a fall 1.
            int needed = static_cast<int>(bit(before, x)) ^ (signals.rising[g.edgeTransition[e]] ? 0 : 1);
            if (initial[x] >= 0 && initial[x] != needed) bad[x] = true;
            initial[x] = needed;
        }
    for (size_t x = 0; x < bad.size(); x++)
        if (bad[x]) {
            inconsistent = signals.names[x];
            return false;
        }
    for (uint32_t s = 0; s < n; s++)
        for (size_t x = 0; x < initial.size(); x++)
            if (initial[x] == 1) codes.bits[size_t(s) * words + x / 64] ^= uint64_t(1) << (x % 64);
    return true;
}
