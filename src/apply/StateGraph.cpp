/*
 * Builds state graphs breadth first, for a net on its own and for a reduced net on top of its
 * original's finished graph. Both explorations store states as rows of 64-bit words in a hash
 * table that numbers them in order of discovery, and that table doubles as the queue. The first
 * uses the marking as the key; the second uses an original state number plus the tokens of the
 * added places. Both fire transitions through bit masks and stop at the first overflow or when a
 * limit is passed. Results are usable only when Complete is returned, since an early return leaves
 * the graph half built.
 */
#include "apply/StateGraph.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>
#include <unordered_map>

#include "util/BitSet.h"

namespace {

// States as fixed-width keys of words, numbered in the order they are added,
// found again through an open-addressing hash table.
class StateTable {
public:
    explicit StateTable(uint32_t width) : width(width), slots(1024, 0) {}

    // The number of the key; a new key becomes the next number, and added is set.
    uint32_t insert(const uint64_t* key, bool& added) {
        // The table stays at most half full, so probing always meets an empty slot. With 1024
        // slots it doubles before the 513th key.
        if (2 * (count + 1) > slots.size()) grow();
        size_t mask = slots.size() - 1;
        for (size_t i = hash(key) & mask;; i = (i + 1) & mask) {
            if (slots[i] == 0) {
                // This may move the array: key must not point into it, and pointers from key() do
                // not survive an insert.
                keys.insert(keys.end(), key, key + width);
                slots[i] = ++count;
                added = true;
                return count - 1;
            }
            if (std::memcmp(&keys[size_t(slots[i] - 1) * width], key, width * sizeof(uint64_t)) == 0) {
                added = false;
                return slots[i] - 1;
            }
        }
    }
    const uint64_t* key(uint32_t s) const { return &keys[size_t(s) * width]; }
    uint32_t size() const { return count; }
    uint64_t bytes() const { return keys.capacity() * sizeof(uint64_t) + slots.capacity() * sizeof(uint32_t); }

    // Public so that exploreNet can take the whole array without copying it.
    std::vector<uint64_t> keys;  // key of state s at [s * width, (s + 1) * width)

private:
    uint32_t width;
    uint32_t count = 0;
    std::vector<uint32_t> slots;  // 0: empty, else 1 + the state

    size_t hash(const uint64_t* key) const {
        uint64_t h = 0x9e3779b97f4a7c15ull;
        for (uint32_t i = 0; i < width; i++) {
            h ^= key[i] + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
            h *= 0xbf58476d1ce4e5b9ull;
        }
        // The slot mask keeps only low bits, so the high ones are folded into them.
        return static_cast<size_t>(h ^ (h >> 31));
    }
    void grow() {
        std::vector<uint32_t> old(slots.size() * 2, 0);
        old.swap(slots);
        size_t mask = slots.size() - 1;
        // The keys are known to be distinct, so they are placed again without comparing, and state
        // numbers do not change.
        for (uint32_t s = 0; s < count; s++) {
            size_t i = hash(key(s)) & mask;
            while (slots[i] != 0) i = (i + 1) & mask;
            slots[i] = s + 1;
        }
    }
};

// Per transition: the bits it takes and the bits it puts.
struct Masks {
    // Transition t owns the words [t * width, (t + 1) * width) of both arrays.
    std::vector<uint64_t> take, put;
};

void setBit(std::vector<uint64_t>& words, size_t at, uint32_t bit) {
    words[at + bit / 64] |= uint64_t(1) << (bit % 64);
}

// Fires from the words of `from` into `to` when the transition is enabled;
// false when it is not; unsafe is set when a put bit is already set.
bool fire(const uint64_t* from, const Masks& m, size_t at, uint32_t width, uint64_t* to, bool& unsafe) {
    // All words are tested before any is written, so `to` is untouched when the transition is not
    // enabled.
    for (uint32_t i = 0; i < width; i++)
        if ((from[i] & m.take[at + i]) != m.take[at + i]) return false;
    for (uint32_t i = 0; i < width; i++) {
        // Tokens are taken before the overflow test, so a place that is both input and output is
        // no overflow. From 011, taking 001 and putting 100 gives 110, while putting 010 would hit
        // the bit still set and be unsafe.
        uint64_t rest = from[i] & ~m.take[at + i];
        if (rest & m.put[at + i]) unsafe = true;
        to[i] = rest | m.put[at + i];
    }
    return true;
}

// Capacities are counted, not sizes, because reserved space takes memory too.
uint64_t graphBytes(const StateGraph& g) {
    return (g.firstEdge.capacity() + g.edgeTransition.capacity() + g.edgeTarget.capacity() + g.parent.capacity() +
            g.parentTransition.capacity()) *
           sizeof(uint32_t);
}

// Records the first reach of a new state; false when the graph would grow past the limit.
bool reached(StateGraph& g, const StateTable& table, uint64_t maxStates, uint32_t from, uint32_t t) {
    // The table already holds the new state: with a limit of 10, the eleventh state fails here.
    if (table.size() > maxStates) return false;
    // Called once per new state in number order, so the entry lands at the state's own index, and
    // a parent always has a smaller number than its child.
    g.parent.push_back(from);
    g.parentTransition.push_back(t);
    return true;
}

}  // namespace

Exploration exploreNet(const StgNet& net, uint64_t maxStates, NetStates& states, uint64_t maxBytes, bool* byMemory) {
    if (byMemory) *byMemory = false;
    // The extra word keeps the width at 1 or more even for a net without places; 64 places take 2
    // words.
    const uint32_t width = static_cast<uint32_t>(net.places.size() / 64 + 1);
    const uint32_t transitions = static_cast<uint32_t>(net.transitions.size());
    Masks m;
    m.take.assign(size_t(transitions) * width, 0);
    m.put.assign(size_t(transitions) * width, 0);
    for (uint32_t t = 0; t < transitions; t++) {
        for (uint32_t p : net.preset[t]) setBit(m.take, size_t(t) * width, p);
        for (uint32_t p : net.postset[t]) setBit(m.put, size_t(t) * width, p);
    }
    StateGraph& g = states.graph;
    g = StateGraph();
    StateTable table(width);
    std::vector<uint64_t> current(width, 0), next(width);
    for (uint32_t p : net.initialMarking) setBit(current, 0, p);
    bool added, unsafe = false;
    table.insert(current.data(), added);
    // The initial state has no parent; these zeros only keep the arrays aligned with the state
    // numbers.
    g.parent.push_back(0);
    g.parentTransition.push_back(0);
    // Per place: the transitions whose first input place it is; they are tried where it is marked.
    std::vector<std::vector<uint32_t>> firstIn(width * 64 + 1);
    // The extra last bucket holds transitions without input places, which are tried in every
    // state. Each transition sits in one bucket only, so it is a candidate at most once per state.
    for (uint32_t t = 0; t < transitions; t++)
        firstIn[net.preset[t].empty() ? width * 64 : net.preset[t][0]].push_back(t);
    std::vector<uint32_t> candidates;
    // The table grows while it is walked. States are expanded in the order found, so the parent
    // path of a state is a shortest firing sequence.
    for (uint32_t s = 0; s < table.size(); s++) {
        // Copied out, because the inserts below can move the keys.
        std::memcpy(current.data(), table.key(s), width * sizeof(uint64_t));
        candidates = firstIn[width * 64];
        for (uint32_t w = 0; w < width; w++)
            for (uint64_t bits = current[w]; bits; bits &= bits - 1) {
                const std::vector<uint32_t>& more = firstIn[w * 64 + lowestBit(bits)];
                candidates.insert(candidates.end(), more.begin(), more.end());
            }
        std::sort(candidates.begin(), candidates.end());  // edges in transition order
        for (uint32_t t : candidates) {
            if (!fire(current.data(), m, size_t(t) * width, width, next.data(), unsafe)) continue;
            if (unsafe) return Exploration::Unsafe;
            uint32_t target = table.insert(next.data(), added);
            if (added && !reached(g, table, maxStates, s, t)) return Exploration::TooLarge;
            g.edgeTransition.push_back(t);
            g.edgeTarget.push_back(target);
        }
        // The edge count after s is where the edges of s + 1 begin, so this is pushed even for a
        // state without edges.
        g.firstEdge.push_back(static_cast<uint32_t>(g.edgeTarget.size()));
        // Memory is looked at now and then: growing arrays double, so the bound holds to within twice.
        if (maxBytes != UINT64_MAX && s % 1024 == 0 && table.bytes() + graphBytes(g) > maxBytes) {
            if (byMemory) *byMemory = true;
            return Exploration::TooLarge;
        }
    }
    states.width = width;
    states.markings.swap(table.keys);
    return Exploration::Complete;
}

// Adding places can only disable firings, so it is enough to follow the original's edges and track
// the new tokens. If original state 5 has an edge by t to 9 and t takes added place 0, the key {5,
// 1} leads to {9, 0}, while {5, 0} has no such edge. originalStates must come from a complete
// exploration.
Exploration exploreReduced(const StgNet& original, const NetStates& originalStates, const StgNet& reduced,
                           uint64_t maxStates, ReducedStates& states) {
    std::unordered_map<std::string, uint32_t> originalPlace, originalTransition;
    for (uint32_t p = 0; p < original.places.size(); p++) originalPlace[original.places[p]] = p;
    for (uint32_t t = 0; t < original.transitions.size(); t++) originalTransition[original.transitions[t]] = t;
    states.addedPlaces.clear();
    // UINT32_MAX marks a place that the original also has; its tokens follow from the original
    // state and are not stored.
    std::vector<uint32_t> addedIndex(reduced.places.size(), UINT32_MAX);
    for (uint32_t p = 0; p < reduced.places.size(); p++)
        if (!originalPlace.count(reduced.places[p])) {
            addedIndex[p] = static_cast<uint32_t>(states.addedPlaces.size());
            states.addedPlaces.push_back(p);
        }
    const uint32_t width = static_cast<uint32_t>(states.addedPlaces.size() / 64 + 1);
    const uint32_t transitions = static_cast<uint32_t>(reduced.transitions.size());
    assert(transitions == original.transitions.size());
    // Per transition of the original: its number in the reduced net and the added places it takes and puts.
    std::vector<uint32_t> reducedTransition(transitions);
    states.originalTransition.assign(transitions, 0);
    Masks m;
    m.take.assign(size_t(transitions) * width, 0);
    m.put.assign(size_t(transitions) * width, 0);
    for (uint32_t t = 0; t < transitions; t++) {
        // The masks are indexed by the original's number, as the main loop walks the original's
        // edges. A label that the original lacks makes at() throw.
        uint32_t o = originalTransition.at(reduced.transitions[t]);
        reducedTransition[o] = t;
        states.originalTransition[t] = o;
        for (uint32_t p : reduced.preset[t])
            if (addedIndex[p] != UINT32_MAX) setBit(m.take, size_t(o) * width, addedIndex[p]);
        for (uint32_t p : reduced.postset[t])
            if (addedIndex[p] != UINT32_MAX) setBit(m.put, size_t(o) * width, addedIndex[p]);
    }
    // A key is the original state, then the token bits.
    std::vector<uint64_t> key(1 + width, 0), next(1 + width);
    // The first word stays 0, the number of the original's initial state, so the token bits start
    // at word 1.
    for (uint32_t p : reduced.initialMarking)
        if (addedIndex[p] != UINT32_MAX) setBit(key, 1, addedIndex[p]);
    StateGraph& g = states.graph;
    g = StateGraph();
    states.original.clear();
    const StateGraph& o = originalStates.graph;
    StateTable table(1 + width);
    bool added, unsafe = false;
    table.insert(key.data(), added);
    g.parent.push_back(0);
    g.parentTransition.push_back(0);
    for (uint32_t r = 0; r < table.size(); r++) {
        std::memcpy(key.data(), table.key(r), (1 + width) * sizeof(uint64_t));
        uint32_t s = static_cast<uint32_t>(key[0]);
        // Pushed once per r in ascending order, which makes original[r] the original state of
        // reduced state r.
        states.original.push_back(s);
        for (uint32_t e = o.firstEdge[s]; e < o.firstEdge[s + 1]; e++) {
            uint32_t t = o.edgeTransition[e];
            // The edge already proves t enabled in the original, so only the added places are
            // tested here, and only they can overflow.
            if (!fire(&key[1], m, size_t(t) * width, width, &next[1], unsafe)) continue;
            if (unsafe) return Exploration::Unsafe;
            // One original state can appear with different tokens, as {9, 0} and {9, 1}, so the
            // reduced graph may have more states than the original.
            next[0] = o.edgeTarget[e];
            uint32_t target = table.insert(next.data(), added);
            if (added && !reached(g, table, maxStates, r, reducedTransition[t])) return Exploration::TooLarge;
            // Edges are recorded with the reduced net's numbers, though within a state they keep
            // the original's order.
            g.edgeTransition.push_back(reducedTransition[t]);
            g.edgeTarget.push_back(target);
        }
        g.firstEdge.push_back(static_cast<uint32_t>(g.edgeTarget.size()));
    }
    states.width = width;
    // Only the token words are kept; the leading state number of each key is already in
    // states.original.
    states.tokens.resize(size_t(table.size()) * width);
    for (uint32_t r = 0; r < table.size(); r++)
        std::memcpy(&states.tokens[size_t(r) * width], table.key(r) + 1, width * sizeof(uint64_t));
    assert(states.original.size() == g.stateCount());
    return Exploration::Complete;
}
