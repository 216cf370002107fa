/*
 * Finds states that share a signal code yet enable different non-input signals, and renders each
 * such pair as text or JSON. Both codeConflicts overloads run the same scan; for a reduced graph,
 * states and transitions are first mapped to the original's numbering, in which the codes and
 * signals are indexed. The evidence holds paths as original transition numbers, so the two
 * renderers need labels indexed the same way.
 */
#include "apply/ConflictEvidence.h"

#include <cassert>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "apply/StateQueries.h"

namespace {

// Marks a code for which no differing state has been found yet, so no real state may have this
// number.
const uint32_t None = UINT32_MAX;

// The non-input signals enabled at s, as bits.
std::string enabledSet(const StateGraph& g, uint32_t s, const std::vector<uint32_t>* originalTransition,
                       const Signals& signals, uint32_t words) {
    // A string serves as the bit array so that sets can be stored and compared by value. It must
    // have a bit for every signal.
    std::string set(words * sizeof(uint64_t), '\0');
    uint64_t* bits = reinterpret_cast<uint64_t*>(&set[0]);
    for (uint32_t e = g.firstEdge[s]; e < g.firstEdge[s + 1]; e++) {
        uint32_t t = originalTransition ? (*originalTransition)[g.edgeTransition[e]] : g.edgeTransition[e];
        int32_t x = signals.signalOf[t];
        // A negative signal number has to be skipped before it indexes the input flags. Signal 70
        // sets bit 6 of word 1; two enabled transitions of one signal set the same bit, so the set
        // tells signals apart, not their transitions.
        if (x >= 0 && !signals.input[x]) bits[x / 64] |= uint64_t(1) << (x % 64);
    }
    return set;
}

std::vector<std::string> signalNames(const std::string& set, const Signals& signals) {
    const uint64_t* bits = reinterpret_cast<const uint64_t*>(set.data());
    std::vector<std::string> names;
    for (size_t x = 0; x < signals.names.size(); x++)
        if (bits[x / 64] >> (x % 64) & 1) names.push_back(signals.names[x]);
    return names;
}

// codeState[s]: the state of the original whose code s has; originalTransition maps the graph's transitions
// to the original's (both null for the original itself).
std::vector<CodeConflict> conflicts(const StateGraph& g, const std::vector<uint32_t>* codeState,
                                    const std::vector<uint32_t>* originalTransition, const StateCodes& codes,
                                    const Signals& signals) {
    const uint32_t words = codes.words;
    // Per code, in the order first reached: its first state, and the first state enabling another set.
    // States are numbered breadth first, so the first states of a code are the nearest.
    struct Code {
        uint32_t first, second;
        std::string enabled;  // at first
    };
    // Maps a code's raw bytes to its position in found. Results are read from found, so their
    // order doesn't depend on hashing.
    std::unordered_map<std::string, uint32_t> index;
    std::vector<Code> found;
    for (uint32_t s = 0; s < g.stateCount(); s++) {
        const uint64_t* code = codes.of(codeState ? (*codeState)[s] : s);
        // The length is passed explicitly because a code may contain zero bytes.
        std::string key(reinterpret_cast<const char*>(code), words * sizeof(uint64_t));
        // The stored position is right only because a new code is pushed onto found straight away.
        auto at = index.emplace(key, static_cast<uint32_t>(found.size()));
        if (at.second) {
            found.push_back({s, None, enabledSet(g, s, originalTransition, signals, words)});
            continue;
        }
        Code& c = found[at.first->second];
        // Only the first differing state is kept: if states 2, 5 and 9 share a code but enable
        // three different sets, the conflict pairs 2 with 5 and 9 is not reported.
        if (c.second == None && enabledSet(g, s, originalTransition, signals, words) != c.enabled) c.second = s;
    }
    std::vector<CodeConflict> result;
    for (const Code& c : found) {
        if (c.second == None) continue;
        CodeConflict conflict;
        const uint64_t* code = codes.of(codeState ? (*codeState)[c.first] : c.first);
        for (size_t x = 0; x < signals.names.size(); x++)
            conflict.code += (x ? " " : "") + signals.names[x] + ((code[x / 64] >> (x % 64) & 1) ? "=1" : "=0");
        conflict.first = pathTo(g, c.first);
        conflict.second = pathTo(g, c.second);
        // The paths use the searched graph's transition numbers, so those of a reduced graph are
        // translated before they leave here.
        if (originalTransition)
            for (std::vector<uint32_t>* path : {&conflict.first, &conflict.second})
                for (uint32_t& t : *path) t = (*originalTransition)[t];
        conflict.enabledFirst = signalNames(c.enabled, signals);
        conflict.enabledSecond = signalNames(enabledSet(g, c.second, originalTransition, signals, words), signals);
        // Different bits give different name lists as long as signal names are distinct.
        assert(conflict.enabledFirst != conflict.enabledSecond);
        result.push_back(conflict);
    }
    return result;
}

std::string joined(const std::vector<std::string>& words, const char* separator) {
    std::string text;
    for (size_t i = 0; i < words.size(); i++) text += (i ? separator : "") + words[i];
    return text;
}

std::vector<std::string> labelsOf(const std::vector<uint32_t>& path, const std::vector<std::string>& labels) {
    std::vector<std::string> named;
    for (uint32_t t : path) named.push_back(labels[t]);
    return named;
}

}  // namespace

std::vector<CodeConflict> codeConflicts(const NetStates& original, const StateCodes& codes, const Signals& signals) {
    return conflicts(original.graph, nullptr, nullptr, codes, signals);
}

std::vector<CodeConflict> codeConflicts(const ReducedStates& reduced, const StateCodes& codes,
                                        const Signals& signals) {
    return conflicts(reduced.graph, &reduced.original, &reduced.originalTransition, codes, signals);
}

std::string conflictsText(const std::vector<CodeConflict>& conflicts, const std::vector<std::string>& labels,
                          const std::string& indent) {
    std::string text;
    // Appends one state's line, such as "  enables x, y: a+ b-" after the indent. An empty path
    // stands for the initial state.
    auto state = [&](const std::vector<std::string>& enabled, const std::vector<uint32_t>& path) {
        text += indent + "  enables " + (enabled.empty() ? "none" : joined(enabled, ", ")) + ": " +
                (path.empty() ? "the initial state" : joined(labelsOf(path, labels), " ")) + "\n";
    };
    for (const CodeConflict& c : conflicts) {
        text += indent + c.code + "\n";
        state(c.enabledFirst, c.first);
        state(c.enabledSecond, c.second);
    }
    return text;
}

nlohmann::ordered_json conflictsJson(const std::vector<CodeConflict>& conflicts,
                                     const std::vector<std::string>& labels) {
    using json = nlohmann::ordered_json;
    // Starting from an explicit array makes an empty input yield [] rather than null.
    json list = json::array();
    for (const CodeConflict& c : conflicts)
        list.push_back({{"code", c.code},
                        {"first", labelsOf(c.first, labels)},
                        {"enabled_first", c.enabledFirst},
                        {"second", labelsOf(c.second, labels)},
                        {"enabled_second", c.enabledSecond}});
    return list;
}
