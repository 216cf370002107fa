#include "apply/SymbolicStates.h"

#include <algorithm>
#include <cassert>
#include <unordered_map>

#include "report/Messages.h"

namespace {

bool engineOpen = false;
bool nodesRanOut = false;  // set by the engine's error handler; every result since then is void

// Out of nodes or memory: the operation returns a wrong result, which is dropped.
void onError(int) { nodesRanOut = true; }

bdd cubeOf(const std::vector<int>& vars, bool value) {
    bdd c = bddtrue;
    for (int v : vars) c &= value ? bdd_ithvar(v) : bdd_nithvar(v);
    return c;
}

bdd setOf(const std::vector<int>& vars) {
    bdd c = bddtrue;
    for (int v : vars) c &= bdd_ithvar(v);
    return c;
}


// The nodes of one BDD as plain data, read from the engine once each, for
// walks that visit them many times; no node may be created meanwhile.
struct NodeCopy {
    struct Node {
        int var = -1, low = 0, high = 0;  // var -1: not read yet
        uint32_t failed = 0;               // the last pass that found no path through it
    };
    std::vector<Node> nodes;
    NodeCopy() : nodes(static_cast<size_t>(bdd_getallocnum())) {}
    const Node& at(int r) {
        Node& n = nodes[static_cast<size_t>(r)];
        if (n.var < 0) {
            n.var = bdd_var(r);
            n.low = bdd_low(r);
            n.high = bdd_high(r);
        }
        return n;
    }
};

// Whether some path of r agrees with all the variables of vars (ascending) set to 1.
class CubeMeet {
public:
    CubeMeet(const bdd& r, const std::vector<int>& vars, NodeCopy& copy, uint32_t pass)
        : vars(vars), copy(copy), pass(pass) {
        found = meets(r.id(), 0);
    }
    bool found;

private:
    const std::vector<int>& vars;
    NodeCopy& copy;  // a node's position in vars follows from its variable
    uint32_t pass;

    bool meets(int r, size_t i) {
        if (r == 0) return false;
        if (r == 1) return true;
        const NodeCopy::Node& n = copy.at(r);
        while (i < vars.size() && vars[i] < n.var) i++;  // r does not depend on these: free
        if (n.failed == pass) return false;
        bool ok = i < vars.size() && vars[i] == n.var ? meets(n.high, i + 1) : meets(n.low, i) || meets(n.high, i);
        if (!ok) copy.nodes[static_cast<size_t>(r)].failed = pass;
        return ok;
    }
};

std::vector<int> unionOf(const std::vector<int>& a, const std::vector<int>& b) {
    std::vector<int> u;
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(u));
    return u;
}

bool contains(const std::vector<int>& sorted, int v) { return std::binary_search(sorted.begin(), sorted.end(), v); }

// Variables of the places and signals, depth first along the arcs from the
// marked places, each signal before the output places of its first
// transition. By branches, a place's first consumer's output places are
// placed before its siblings, so that each branch of a fork comes whole;
// otherwise a transition's input places come together when it is first
// reached, so that the places a join waits on lie side by side.
struct VariableOrder {
    std::vector<int> placeVar, signalVar;
    int vars = 0;
};

VariableOrder variableOrder(const StgNet& net, const Signals& signals, uint32_t first, bool byBranches) {
    VariableOrder o;
    o.placeVar.assign(net.places.size(), -1);
    o.signalVar.assign(signals.names.size(), -1);
    o.vars = static_cast<int>(first);
    std::vector<std::vector<uint32_t>> consumers(net.places.size());
    for (uint32_t t = 0; t < net.transitions.size(); t++)
        for (uint32_t p : net.preset[t]) consumers[p].push_back(t);
    std::vector<bool> visited(net.transitions.size(), false);
    std::vector<uint32_t> roots = net.initialMarking, stack;  // places, or with !byBranches transitions
    for (uint32_t p = 0; p < net.places.size(); p++) roots.push_back(p);
    auto signalOf = [&](uint32_t t) {
        int x = signals.signalOf[t];
        if (x >= 0 && o.signalVar[x] < 0) o.signalVar[x] = o.vars++;
    };
    auto place = [&](uint32_t p) {  // without branches: number it, then its consumers wait on the stack
        if (o.placeVar[p] >= 0) return;
        o.placeVar[p] = o.vars++;
        for (auto t = consumers[p].rbegin(); t != consumers[p].rend(); ++t)
            if (!visited[*t]) stack.push_back(*t);
    };
    for (uint32_t root : roots) {
        if (!byBranches) place(root);
        else stack.push_back(root);
        while (!stack.empty()) {
            uint32_t top = stack.back();
            stack.pop_back();
            if (!byBranches) {
                if (visited[top]) continue;
                visited[top] = true;
                for (uint32_t p : net.preset[top]) o.placeVar[p] = o.placeVar[p] >= 0 ? o.placeVar[p] : o.vars++;
                signalOf(top);
                for (auto p = net.postset[top].rbegin(); p != net.postset[top].rend(); ++p) place(*p);
                continue;
            }
            if (o.placeVar[top] >= 0) continue;
            o.placeVar[top] = o.vars++;
            for (auto t = consumers[top].rbegin(); t != consumers[top].rend(); ++t) {
                if (visited[*t]) continue;
                visited[*t] = true;
                signalOf(*t);
                for (auto q = net.postset[*t].rbegin(); q != net.postset[*t].rend(); ++q)
                    if (o.placeVar[*q] < 0) stack.push_back(*q);
            }
        }
    }
    for (uint32_t t = 0; t < net.transitions.size(); t++) signalOf(t);  // transitions no arc leads to
    return o;
}

// The sum over the transitions of the distance between the first and the last variable they touch.
uint64_t span(const StgNet& net, const VariableOrder& o) {
    uint64_t sum = 0;
    for (uint32_t t = 0; t < net.transitions.size(); t++) {
        int low = INT32_MAX, high = -1;
        for (const auto* list : {&net.preset[t], &net.postset[t]})
            for (uint32_t p : *list) {
                low = std::min(low, o.placeVar[p]);
                high = std::max(high, o.placeVar[p]);
            }
        if (high >= 0) sum += static_cast<uint64_t>(high - low);
    }
    return sum;
}

}  // namespace

SymbolicStates::SymbolicStates(const StgNet& net, const Signals& signals, uint32_t maxNodes, uint32_t addedPlaces)
    : net(net), signals(signals), limit(maxNodes), slots(addedPlaces) {
    assert(!engineOpen);  // one engine per process
    engineOpen = true;
    nodesRanOut = false;
    // Transitions in the order a token game that fires each once could reach them, the rest after.
    std::vector<bool> reached(net.places.size(), false), placed(net.transitions.size(), false);
    for (uint32_t p : net.initialMarking) reached[p] = true;
    for (bool more = true; more;) {
        more = false;
        for (uint32_t t = 0; t < net.transitions.size(); t++) {
            if (placed[t]) continue;
            bool enabled = true;
            for (uint32_t p : net.preset[t]) enabled = enabled && reached[p];
            if (!enabled) continue;
            placed[t] = more = true;
            order.push_back(t);
            for (uint32_t p : net.postset[t]) reached[p] = true;
        }
    }
    for (uint32_t t = 0; t < net.transitions.size(); t++)
        if (!placed[t]) order.push_back(t);
    // Of two depth-first orders of the variables, the one whose transitions span fewer variables.
    VariableOrder byBranches = variableOrder(net, signals, slots, true), byJoins = variableOrder(net, signals, slots, false);
    const VariableOrder& chosen = span(net, byBranches) <= span(net, byJoins) ? byBranches : byJoins;
    placeVar = chosen.placeVar;
    signalVar = chosen.signalVar;
    const int vars = chosen.vars;
    // The engine grows its table up to the limit, which must lie above its first size. A small table and
    // small caches are faster than large ones: collections come more often, but each sweeps and clears
    // less, and the table stays in the processor's caches. The table grows when a collection frees too little.
    const int initialNodes = static_cast<int>(std::min<uint32_t>(limit / 2 + 1, 1u << 19));
    // The engine's tables not fitting is memory overflow, before any of them is used.
    // bdd_init puts back the engine's own error handler, which ends the process: ours goes in after it.
    if (bdd_init(initialNodes, std::max(initialNodes / 16, 1024)) < 0) onMemoryExhausted();
    bdd_error_hook(onError);
    bdd_gbc_hook(nullptr);
    bdd_setmaxnodenum(static_cast<int>(limit));
    bdd_setmaxincrease(static_cast<int>(std::min<uint32_t>(limit, 1u << 24)));
    // a tiny limit keeps caches of more than one entry
    if (bdd_setcacheratio(initialNodes >= 1 << 14 ? 16 : 4) < 0) onMemoryExhausted();
    // Running out of nodes here leaves the engine usable (every result is void); out of memory does not.
    if (bdd_setvarnum(std::max(vars, 1)) == BDD_MEMORY) onMemoryExhausted();
    std::vector<int> all, codes;
    for (int v : placeVar) all.push_back(v);
    for (uint32_t k = 0; k < slots; k++) all.push_back(static_cast<int>(k));
    for (int v : signalVar)
        if (v >= 0) codes.push_back(v);
    std::sort(all.begin(), all.end());
    std::sort(codes.begin(), codes.end());
    markingVars = setOf(all);
    std::vector<int> added;
    for (uint32_t k = 0; k < slots; k++) added.push_back(static_cast<int>(k));
    addedVars = setOf(added);
    codeVars = setOf(codes);
    for (uint32_t t = 0; t < net.transitions.size(); t++) original.moves.push_back(moveOf(net, t, placeVar));
    original.initial = cubeOf(codes, false);
    for (uint32_t k = 0; k < slots; k++) original.initial &= bdd_nithvar(static_cast<int>(k));
    std::vector<bool> marked(net.places.size(), false);
    for (uint32_t p : net.initialMarking) marked[p] = true;
    for (uint32_t p = 0; p < net.places.size(); p++)
        original.initial &= marked[p] ? bdd_ithvar(placeVar[p]) : bdd_nithvar(placeVar[p]);
}

SymbolicStates::~SymbolicStates() {
    original = Moves();
    reduced = Moves();
    reach = reducedReach = markingVars = codeVars = addedVars = bdd();
    canFireOriginal.clear();
    originalMarkings = Moves();
    reachMarkings = bdd();
    bdd_done();
    engineOpen = false;
}

bool SymbolicStates::exhausted() const { return nodesRanOut; }

SymbolicStates::Move SymbolicStates::moveOf(const StgNet& n, uint32_t t, const std::vector<int>& varOf) const {
    Move m;
    for (uint32_t p : n.preset[t]) m.pre.push_back(varOf[p]);
    for (uint32_t p : n.postset[t]) m.post.push_back(varOf[p]);
    std::sort(m.pre.begin(), m.pre.end());
    std::sort(m.post.begin(), m.post.end());
    std::vector<int> emptied, filled;
    std::set_difference(m.pre.begin(), m.pre.end(), m.post.begin(), m.post.end(), std::back_inserter(emptied));
    std::set_difference(m.post.begin(), m.post.end(), m.pre.begin(), m.pre.end(), std::back_inserter(filled));
    m.enabled = cubeOf(m.pre, true);
    m.sets = cubeOf(m.post, true) & cubeOf(emptied, false);
    m.touched = setOf(unionOf(m.pre, m.post));
    m.overflows = bddfalse;
    for (int v : filled) m.overflows |= bdd_ithvar(v);
    int x = signals.signalOf[t];
    m.flips = x >= 0 ? signalVar[x] : -1;
    return m;
}

bdd SymbolicStates::image(const bdd& states, const Move& m) const {
    bdd next = bdd_appex(states, m.enabled, bddop_and, m.touched);
    if (m.flips >= 0) next = bdd_compose(next, bdd_nithvar(m.flips), m.flips);
    return next & m.sets;
}

bdd SymbolicStates::preImage(const bdd& states, const Move& m, const bdd& care) const {
    bdd before = bdd_restrict(states, m.sets);
    if (m.flips >= 0) before = bdd_compose(before, bdd_nithvar(m.flips), m.flips);
    return before & m.enabled & care;
}

Exploration SymbolicStates::fixpoint(const Moves& moves, bdd& result) const {
    // Chained: each image starts from the states new in this round, those found by earlier transitions included.
    result = moves.initial;
    for (bdd frontier = result; frontier != bddfalse && !exhausted();) {
        bdd found = bddfalse;
        for (uint32_t t : order) {
            bdd next = image(frontier, moves.moves[t]) & !result;
            result |= next;
            frontier |= next;
            found |= next;
            if (exhausted()) break;
        }
        frontier = found;
    }
    if (exhausted()) {
        result = bddfalse;
        return Exploration::TooLarge;
    }
    for (const Move& m : moves.moves)
        if ((result & m.enabled & m.overflows) != bddfalse) return Exploration::Unsafe;
    return Exploration::Complete;
}

Exploration SymbolicStates::explore() { return fixpoint(original, reach); }

bool SymbolicStates::consistent(std::string& name) const {
    for (uint32_t x = 0; x < signals.names.size(); x++) {
        int v = signalVar[x];
        if (v < 0) continue;
        // One marking reached with both parities of x, or a rise (fall) enabled at both parities.
        bool bad = (bdd_exist(reach & bdd_ithvar(v), codeVars) & bdd_exist(reach & bdd_nithvar(v), codeVars)) != bddfalse;
        bdd riseAt = bddfalse;  // parities at which rises are enabled; falls count at the other parity
        for (uint32_t t = 0; t < net.transitions.size() && !bad; t++) {
            if (signals.signalOf[t] != int32_t(x)) continue;
            bdd at = bdd_exist(reach & original.moves[t].enabled, markingVars);
            at = bdd_exist(at, bdd_exist(codeVars, bdd_ithvar(v)));
            if (!signals.rising[t]) at = bdd_compose(at, bdd_nithvar(v), v);
            riseAt |= at;
        }
        if (bad || riseAt == bddtrue) {
            name = signals.names[x];
            return false;
        }
    }
    return true;
}

NetEffects SymbolicStates::effects(const Moves& moves, const bdd& states, const bdd& markings,
                                   const std::vector<std::pair<uint32_t, uint32_t>>* among) {
    NetEffects f;
    f.states = bdd_satcount(states);  // every variable is fixed by the marking in a reachable state
    bdd conflict = bddfalse;
    for (uint32_t x = 0; x < signals.names.size(); x++) {
        if (signals.input[x] || signalVar[x] < 0) continue;
        bdd enabled = bddfalse;
        for (uint32_t t = 0; t < moves.moves.size(); t++)
            if (signals.signalOf[t] == int32_t(x)) enabled |= moves.moves[t].enabled;
        conflict |= bdd_appex(states, enabled, bddop_and, markingVars) &
                    bdd_appex(states, !enabled, bddop_and, markingVars);
    }
    f.conflictCodes = bdd_satcountset(conflict, codeVars);
    // Both enabled somewhere, and neither takes a token the other needs without putting it back.
    auto stays = [](const Move& a, const Move& b) {
        for (int v : b.pre)
            if (contains(a.pre, v) && !contains(a.post, v)) return false;
        return true;
    };
    std::vector<std::pair<uint32_t, uint32_t>> all;
    if (!among)
        for (uint32_t a = 0; a < moves.moves.size(); a++)
            for (uint32_t b = a + 1; b < moves.moves.size(); b++) all.push_back({a, b});
    std::vector<std::pair<uint32_t, uint32_t>> found;
    NodeCopy copy;
    uint32_t pass = 0;
    for (const auto& ab : among ? *among : all) {
        const Move &a = moves.moves[ab.first], &b = moves.moves[ab.second];
        if (stays(a, b) && stays(b, a) && CubeMeet(markings, unionOf(a.pre, b.pre), copy, ++pass).found)
            found.push_back(ab);
    }
    f.concurrentPairs = found.size();
    if (!among) concurrent = found;
    return f;
}

NetEffects SymbolicStates::originalEffects() {
    originalFigures = effects(original, reach, reach, nullptr);
    return originalFigures;
}

Exploration SymbolicStates::exploreReduced(const StgNet& r) {
    reducedReach = bddfalse;
    nodesRanOut = false;
    std::unordered_map<std::string, uint32_t> place, transition;
    for (uint32_t p = 0; p < net.places.size(); p++) place[net.places[p]] = p;
    for (uint32_t t = 0; t < net.transitions.size(); t++) transition[net.transitions[t]] = t;
    std::vector<int> varOf(r.places.size());
    uint32_t added = 0;
    for (uint32_t p = 0; p < r.places.size(); p++) {
        auto found = place.find(r.places[p]);
        if (found != place.end()) varOf[p] = placeVar[found->second];
        else if (added < slots) varOf[p] = static_cast<int>(added++);
        else return Exploration::TooLarge;  // more added places than variables for them
    }
    assert(r.transitions.size() == net.transitions.size());
    reduced.moves.assign(net.transitions.size(), Move());
    for (uint32_t t = 0; t < r.transitions.size(); t++) reduced.moves[transition.at(r.transitions[t])] = moveOf(r, t, varOf);
    // Markings only: in a consistent original the signal values follow from the marking, and reducedEffects
    // takes them from the original's states.
    for (Move& m : reduced.moves) m.flips = -1;
    std::vector<bool> marked(r.places.size(), false);
    for (uint32_t p : r.initialMarking) marked[p] = true;
    reduced.initial = bdd_exist(original.initial, codeVars);
    for (uint32_t p = 0; p < r.places.size(); p++)
        if (varOf[p] < int(slots) && marked[p]) reduced.initial = bdd_restrict(reduced.initial, bdd_nithvar(varOf[p])) & bdd_ithvar(varOf[p]);
    return fixpoint(reduced, reducedReach);
}

NetEffects SymbolicStates::reducedEffects() {
    return effects(reduced, reducedReach & bdd_exist(reach, addedVars), reducedReach, &concurrent);  // with the signal values
}

bool SymbolicStates::canFire(const Moves& moves, const bdd& care, uint32_t t, bdd& result) const {
    result = care & moves.moves[t].enabled;
    for (bdd frontier = result; frontier != bddfalse && !exhausted();) {
        bdd found = bddfalse;
        for (auto u = order.rbegin(); u != order.rend(); ++u) {
            bdd before = preImage(frontier, moves.moves[*u], care) & !result;
            result |= before;
            frontier |= before;
            found |= before;
            if (exhausted()) break;
        }
        frontier = found;
    }
    if (exhausted()) result = bddfalse;
    return !exhausted();
}

// The original's markings from which t can still fire, whatever the added
// places hold; computed once per transition. The signal values play no part.
bool SymbolicStates::originalCanFire(uint32_t t, const bdd*& could) {
    auto cached = canFireOriginal.find(t);
    if (cached == canFireOriginal.end()) {
        if (originalMarkings.moves.empty()) {
            originalMarkings = original;
            for (Move& m : originalMarkings.moves) m.flips = -1;
            reachMarkings = bdd_exist(reach, codeVars);
        }
        bdd result;
        if (!canFire(originalMarkings, reachMarkings, t, result)) return false;
        cached = canFireOriginal.emplace(t, bdd_exist(result, addedVars)).first;
    }
    could = &cached->second;
    return true;
}

bool SymbolicStates::checkReduced(const std::vector<uint32_t>& delayed, bool& newDeadlock, bool& starved) {
    newDeadlock = newDeadlocks() != bddfalse;
    starved = false;
    for (uint32_t t : delayed) {
        bdd left;  // reachable states in which t is starved
        if (!starving(t, left)) return false;
        if (left != bddfalse) starved = true;
    }
    return !exhausted();
}

bdd SymbolicStates::newDeadlocks() const {
    bdd dead = reducedReach, live = bddfalse;
    for (uint32_t t = 0; t < net.transitions.size(); t++) {
        dead &= !reduced.moves[t].enabled;
        live |= original.moves[t].enabled;
    }
    return dead & live;
}

bool SymbolicStates::starving(uint32_t t, bdd& result) {
    result = bddfalse;
    const bdd* could;
    if (!originalCanFire(t, could)) return false;
    bdd still;
    if (!canFire(reduced, reducedReach, t, still)) return false;
    result = reducedReach & !still & *could;
    return !exhausted();
}

double SymbolicStates::markingCount(const bdd& states) const {
    return bdd_satcountset(bdd_exist(states, codeVars), markingVars);
}

std::vector<int> SymbolicStates::reducedPlaceVars(const StgNet& r) const {
    std::unordered_map<std::string, uint32_t> place;
    for (uint32_t p = 0; p < net.places.size(); p++) place[net.places[p]] = p;
    std::vector<int> varOf(r.places.size(), -1);
    int added = 0;  // added places take the slots in their order, as in exploreReduced
    for (uint32_t p = 0; p < r.places.size(); p++) {
        auto found = place.find(r.places[p]);
        varOf[p] = found != place.end() ? placeVar[found->second] : added++;
    }
    return varOf;
}

std::vector<uint32_t> SymbolicStates::markedPlaces(const bdd& state, const StgNet& r) const {
    std::vector<int> varOf = reducedPlaceVars(r);
    std::vector<uint32_t> marked;
    for (uint32_t p = 0; p < r.places.size(); p++) {
        assert(varOf[p] < bdd_varnum());  // exploreReduced had a slot for each added place
        if ((state & bdd_ithvar(varOf[p])) != bddfalse) marked.push_back(p);
    }
    return marked;
}
