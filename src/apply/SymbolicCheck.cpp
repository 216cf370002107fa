#include "apply/SymbolicCheck.h"

#include <algorithm>
#include <cassert>
#include <unordered_map>

#include "apply/SymbolicStates.h"

namespace {

const size_t None = SIZE_MAX;

// Steps over the reduced net of the engine's last exploreReduced, with its
// transitions numbered as in the reduced net.
class Steps {
public:
    Steps(const SymbolicStates& engine, const StgNet& original, const StgNet& reduced) : engine(engine) {
        std::unordered_map<std::string, uint32_t> number;
        for (uint32_t t = 0; t < original.transitions.size(); t++) number[original.transitions[t]] = t;
        for (const std::string& name : reduced.transitions) originalOf.push_back(number.at(name));
    }

    const SymbolicStates& engine;
    std::vector<uint32_t> originalOf;  // per transition of the reduced net

    bool exhausted() const { return engine.exhausted(); }

    bdd successors(const bdd& states) const {
        bdd next = bddfalse;
        for (uint32_t t : originalOf) next |= engine.successors(states, t);
        return next;
    }

    // The states of care that reach states in one step.
    bdd predecessors(const bdd& states, const bdd& care) const {
        bdd before = bddfalse;
        for (uint32_t t : originalOf) before |= engine.predecessors(states, t, care);
        return before;
    }

    // From state, in layers[k], back to layers[0] one concrete predecessor at
    // a time, each in the layer before; the transitions in firing order.
    // Empty and exhausted() at the node limit.
    std::vector<uint32_t> walkBack(const std::vector<bdd>& layers, size_t k, bdd state) const {
        std::vector<uint32_t> path;
        for (; k > 0 && !exhausted(); k--) {
            uint32_t u = 0;
            bdd before = bddfalse;
            for (; u < originalOf.size() && before == bddfalse; u++)
                before = engine.predecessors(state, originalOf[u], layers[k - 1]);
            if (before == bddfalse) break;  // only at the node limit: each state of a layer has one in the layer before
            path.push_back(u - 1);
            state = bdd_fullsatone(before);
        }
        assert(k == 0 || exhausted());
        std::reverse(path.begin(), path.end());
        return exhausted() ? std::vector<uint32_t>() : path;
    }
};

// Breadth-first layers from the initial state, extended as far as asked.
struct Layers {
    std::vector<bdd> layers;
    bdd seen;

    // The first layer that meets bad, None when none does or at the node limit.
    size_t firstMeeting(const Steps& steps, const bdd& bad) {
        for (size_t k = 0; !steps.exhausted(); k++) {
            if (k == layers.size()) {
                bdd next = steps.successors(layers.back()) & !seen;
                if (next == bddfalse) return None;
                seen |= next;
                layers.push_back(next);
            }
            if ((layers[k] & bad) != bddfalse) return k;
        }
        return None;
    }
};

// A shortest firing sequence to a state of bad, and that state.
bool shortestTo(const Steps& steps, Layers& bfs, const bdd& bad, std::vector<uint32_t>& sequence, bdd& state) {
    size_t k = bfs.firstMeeting(steps, bad);
    if (k == None) return false;
    state = bdd_fullsatone(bfs.layers[k] & bad);
    sequence = steps.walkBack(bfs.layers, k, state);
    return !steps.exhausted();
}

// From the state from, a way into a cycle and the cycle, as lassoFrom gives
// them; both empty when every path from there ends in a dead state. From a
// state x the layers of its successors show whether x lies on a cycle (the
// shortest one through x is then walked back); if not, the way goes on to a
// state farthest from x, whose successors are fewer, until one is on a cycle.
// False at the node limit.
bool lassoFrom(const Steps& steps, const bdd& from, std::vector<uint32_t>& lead, std::vector<uint32_t>& cycle) {
    bdd ahead = from;
    for (bdd frontier = from; frontier != bddfalse && !steps.exhausted();) {
        frontier = steps.successors(frontier) & !ahead;
        ahead |= frontier;
    }
    // The states ahead with a path that never ends: each has a successor among them.
    bdd endless = ahead, kept;
    do {
        kept = endless;
        endless &= steps.predecessors(endless, endless);
    } while (endless != kept && !steps.exhausted());
    if (steps.exhausted()) return false;
    if ((from & endless) == bddfalse) return true;
    for (bdd x = from;;) {
        std::vector<bdd> layers{x};
        bdd seen = bddfalse;
        for (;;) {
            bdd next = steps.successors(layers.back()) & endless & !seen;
            if (steps.exhausted()) return false;
            if ((next & x) != bddfalse) {
                layers.push_back(x);
                cycle = steps.walkBack(layers, layers.size() - 1, x);
                return !steps.exhausted();
            }
            if (next == bddfalse) break;
            seen |= next;
            layers.push_back(next);
        }
        assert(layers.size() > 1);  // x has a successor among the endless states
        bdd far = bdd_fullsatone(layers.back());
        std::vector<uint32_t> part = steps.walkBack(layers, layers.size() - 1, far);
        if (steps.exhausted()) return false;
        lead.insert(lead.end(), part.begin(), part.end());
        x = far;
    }
}

}  // namespace

SymbolicCheck::SymbolicCheck(const StgNet& original, uint32_t maxNodes, uint32_t addedPlaces)
    : original(original), limit(maxNodes), slots(addedPlaces) {
    none.signalOf.assign(original.transitions.size(), -1);
    none.rising.assign(original.transitions.size(), false);
}

SymbolicCheck::~SymbolicCheck() = default;

Exploration SymbolicCheck::check(const StgNet& reduced, const std::vector<uint32_t>& starvable,
                                 SymbolicVerdict& verdict) {
    if (!engine) {
        engine.reset(new SymbolicStates(original, none, limit, slots));
        originalExploration = engine->explore();
    }
    if (originalExploration != Exploration::Complete) return originalExploration;
    Exploration result = Exploration::TooLarge;
    engine->runRow([&] { result = checkOnce(reduced, starvable, verdict); });
    return result;
}

Exploration SymbolicCheck::checkOnce(const StgNet& reduced, const std::vector<uint32_t>& starvable,
                                     SymbolicVerdict& verdict) {
    verdict = SymbolicVerdict();
    Exploration e = engine->exploreReduced(reduced);
    if (e != Exploration::Complete) return e;
    Steps steps(*engine, original, reduced);
    verdict.states = engine->markingCount(engine->reducedStates());
    bdd dead = engine->newDeadlocks();
    verdict.deadlockFree = dead == bddfalse;
    Layers bfs{{engine->reducedInitial()}, engine->reducedInitial()};
    if (!verdict.deadlockFree) {
        bdd state;
        if (!shortestTo(steps, bfs, dead, verdict.deadlockSequence, state)) return Exploration::TooLarge;
        verdict.deadlockMarking = engine->markedPlaces(state, reduced);
    }
    for (uint32_t t : starvable) {
        bdd starving, state;
        if (!engine->starving(steps.originalOf[t], starving)) return Exploration::TooLarge;
        if (starving == bddfalse) continue;
        Starvation s;
        s.transition = t;
        if (!shortestTo(steps, bfs, starving, s.sequence, state) || !lassoFrom(steps, state, s.lead, s.cycle))
            return Exploration::TooLarge;
        verdict.starved.push_back(s);
    }
    return engine->exhausted() ? Exploration::TooLarge : Exploration::Complete;
}
