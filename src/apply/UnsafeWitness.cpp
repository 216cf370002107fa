/*
 * Turns the message that a reduced net is not safe into a shortest firing sequence that leads to
 * the overflow. The transition and place are read back from the message text, then a breadth-first
 * search runs over pairs of an original state and the tokens of the added places. The original's
 * state graph supplies the moves, so only the added places need simulating, as bits. The result is
 * written to the outcome, and only when the original was explored completely.
 */
#include "apply/UnsafeWitness.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace {

// Both texts must match the message's wording exactly, spaces included; otherwise no names are
// found and no witness is sought.
const std::string Firing = "the net is not safe: firing ";
const std::string SecondToken = " can put a second token in place ";

uint32_t indexOf(const std::vector<std::string>& names, const std::string& name) {
    auto found = std::find(names.begin(), names.end(), name);
    return found == names.end() ? UINT32_MAX : static_cast<uint32_t>(found - names.begin());
}

}  // namespace

// "firing a+ can put a second token in place p1" yields the indices of a+ and p1 in net. On false
// the two outputs may be unset or UINT32_MAX, so use them only on true.
bool overflowNamed(const StgNet& net, const std::string& problem, uint32_t& transition, uint32_t& place) {
    if (problem.compare(0, Firing.size(), Firing) != 0) return false;
    size_t middle = problem.find(SecondToken, Firing.size());  // names are words: no spaces
    if (middle == std::string::npos) return false;
    transition = indexOf(net.transitions, problem.substr(Firing.size(), middle - Firing.size()));
    place = indexOf(net.places, problem.substr(middle + SecondToken.size()));
    return transition != UINT32_MAX && place != UINT32_MAX;
}

// The sequence holds transition numbers of the reduced net and stops just before the overflowing
// firing; it is empty when the initial marking already allows that firing. On false it is left as
// it was.
bool shortestOverflow(const StgNet& original, const NetStates& originalStates, const StgNet& reduced,
                      uint32_t transition, uint32_t place, uint64_t maxStates, std::vector<uint32_t>& sequence) {
    std::unordered_map<std::string, uint32_t> originalPlace, originalTransition;
    for (uint32_t p = 0; p < original.places.size(); p++) originalPlace[original.places[p]] = p;
    for (uint32_t t = 0; t < original.transitions.size(); t++) originalTransition[original.transitions[t]] = t;
    // The added places, one bit each.
    std::vector<uint32_t> addedIndex(reduced.places.size(), UINT32_MAX);
    uint32_t added = 0;
    for (uint32_t p = 0; p < reduced.places.size(); p++)
        if (!originalPlace.count(reduced.places[p])) addedIndex[p] = added++;
    if (addedIndex[place] == UINT32_MAX) return false;  // the original's places stay safe
    // Added place 70 is bit 6 of word 1. The + 1 keeps at least one word.
    const uint32_t width = added / 64 + 1, transitions = static_cast<uint32_t>(reduced.transitions.size());
    // By transition of the original: its number in the reduced net, the added places it takes and puts.
    std::vector<uint32_t> reducedTransition(transitions);
    std::vector<uint64_t> take(size_t(transitions) * width, 0), put(size_t(transitions) * width, 0);
    auto setBit = [width](std::vector<uint64_t>& words, uint32_t t, uint32_t bit) {
        words[size_t(t) * width + bit / 64] |= uint64_t(1) << (bit % 64);
    };
    // Both nets must have the same transition names, though their order may differ: at() throws on
    // an unknown name, and the arrays are indexed by the original's number.
    for (uint32_t t = 0; t < transitions; t++) {
        uint32_t o = originalTransition.at(reduced.transitions[t]);
        reducedTransition[o] = t;
        for (uint32_t p : reduced.preset[t])
            if (addedIndex[p] != UINT32_MAX) setBit(take, o, addedIndex[p]);
        for (uint32_t p : reduced.postset[t])
            if (addedIndex[p] != UINT32_MAX) setBit(put, o, addedIndex[p]);
    }
    const uint32_t target = addedIndex[place];

    // Breadth first over safe states: a key is the original state, then the token bits.
    std::vector<uint64_t> keys(1 + width, 0), next(1 + width);
    for (uint32_t p : reduced.initialMarking)
        if (addedIndex[p] != UINT32_MAX) keys[1 + addedIndex[p] / 64] |= uint64_t(1) << (addedIndex[p] % 64);
    auto bytes = [width](const uint64_t* key) {
        return std::string(reinterpret_cast<const char*>(key), (1 + width) * sizeof(uint64_t));
    };
    std::unordered_map<std::string, uint32_t> number{{bytes(keys.data()), 0}};
    std::vector<uint32_t> parent{0}, parentTransition{0};
    const StateGraph& o = originalStates.graph;
    // The list of parents doubles as the queue: states are numbered as found, so they are expanded
    // in order of distance and the first hit is a shortest one.
    for (uint32_t r = 0; r < parent.size(); r++) {
        const uint64_t* key = &keys[size_t(r) * (1 + width)];
        uint32_t s = static_cast<uint32_t>(key[0]);
        for (uint32_t e = o.firstEdge[s]; e < o.firstEdge[s + 1]; e++) {
            uint32_t t = o.edgeTransition[e];
            const uint64_t *tk = &take[size_t(t) * width], *pt = &put[size_t(t) * width];
            bool enabled = true, overflow = false, hit = false;
            for (uint32_t w = 0; w < width; w++) enabled = enabled && (key[1 + w] & tk[w]) == tk[w];
            if (!enabled) continue;
            for (uint32_t w = 0; w < width; w++) {
                // Tokens are taken before others are put, so a place on both sides does not
                // overflow: with key, take and put all 1, rest is 0 and the new bit is 1.
                uint64_t rest = key[1 + w] & ~tk[w];
                overflow = overflow || (rest & pt[w]);
                hit = hit || (w == target / 64 && (rest & pt[w]) >> (target % 64) & 1);
                next[1 + w] = rest | pt[w];
            }
            // Tested before the overflow skip, since the wanted firing is itself an overflow.
            if (hit && reducedTransition[t] == transition) {
                sequence.clear();
                // Collects the path backwards up to state 0, the root, which no transition led to.
                for (uint32_t v = r; v != 0; v = parent[v]) sequence.push_back(parentTransition[v]);
                std::reverse(sequence.begin(), sequence.end());
                return true;
            }
            if (overflow) continue;  // beyond a safe marking the token bits mean nothing
            next[0] = o.edgeTarget[e];
            if (!number.emplace(bytes(next.data()), static_cast<uint32_t>(parent.size())).second) continue;
            // The start counts towards maxStates; giving up here means no witness was found, not
            // that none exists.
            if (parent.size() >= maxStates) return false;
            parent.push_back(r);
            parentTransition.push_back(reducedTransition[t]);
            keys.insert(keys.end(), next.begin(), next.end());
            key = &keys[size_t(r) * (1 + width)];  // the insertion may have moved the keys
        }
    }
    return false;
}

// The outcome stays untouched unless the message names a transition and place of the reduced net.
void witnessUnsafe(const StgNet& original, const OriginalStates& states, const StgNet& reduced, CheckOutcome& outcome) {
    uint32_t transition, place;
    if (outcome.safe || states.exploration != Exploration::Complete ||
        !overflowNamed(reduced, outcome.unfoldProblem, transition, place))
        return;
    outcome.unsafeWitnessed =
        shortestOverflow(original, states.states, reduced, transition, place, states.maxStates, outcome.unsafeSequence);
}
