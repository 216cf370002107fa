#ifndef VEXIL_TESTS_APPLY_MARKINGGRAPH_H
#define VEXIL_TESTS_APPLY_MARKINGGRAPH_H

// Reference state spaces for the apply tests, built straight from markings.

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "PrefixChecks.h"
#include "apply/Effects.h"

// The reduced net's own state graph, by markings, with the shortest distance
// of every marking from the initial one.
struct Graph {
    std::map<Marking, std::vector<std::pair<uint32_t, Marking>>> edges;
    std::map<Marking, uint32_t> distance;
};

inline bool fires(const StgNet& net, uint32_t t, const Marking& m, Marking& next) {
    for (uint32_t p : net.preset[t])
        if (!std::binary_search(m.begin(), m.end(), p)) return false;
    std::set<uint32_t> s(m.begin(), m.end());
    for (uint32_t p : net.preset[t]) s.erase(p);
    s.insert(net.postset[t].begin(), net.postset[t].end());
    next.assign(s.begin(), s.end());
    return true;
}

inline Graph graphOf(const StgNet& net) {
    Graph g;
    std::deque<Marking> work{net.initialMarking};
    g.distance[net.initialMarking] = 0;
    while (!work.empty()) {
        Marking m = work.front(), next;
        work.pop_front();
        g.edges[m];
        for (uint32_t t = 0; t < net.transitions.size(); t++) {
            if (!fires(net, t, m, next)) continue;
            g.edges[m].push_back({t, next});
            if (g.distance.emplace(next, g.distance[m] + 1).second) work.push_back(next);
        }
    }
    return g;
}

// The markings from which some path fires t: a fixpoint.
inline std::set<Marking> canFire(const Graph& g, uint32_t t) {
    std::set<Marking> can;
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& m : g.edges)
            for (const auto& e : m.second)
                if (!can.count(m.first) && (e.first == t || can.count(e.second))) grew = can.insert(m.first).second;
    }
    return can;
}

inline Marking without(Marking m, uint32_t place) {
    m.erase(std::remove(m.begin(), m.end(), place), m.end());
    return m;
}

// Fires the sequence from m; fails the test when a step is not enabled.
inline Marking run(const StgNet& net, Marking m, const std::vector<uint32_t>& sequence) {
    for (uint32_t t : sequence) {
        Marking next;
        EXPECT_TRUE(fires(net, t, m, next)) << net.transitions[t];
        m = next;
    }
    return m;
}

// Two or three cycles of places, each with one token, so the net is safe and
// goes on for ever; a few transitions skip ahead (choice) and a few pairs of
// transitions of different cycles are merged into one (synchronisation).
inline StgNet randomCyclicNet(const std::function<uint32_t(uint32_t)>& next) {
    StgNet net;
    std::vector<std::pair<uint32_t, uint32_t>> moves;  // from place, to place
    std::vector<uint32_t> cycleOf;
    for (uint32_t c = 0, cycles = 2 + next(2); c < cycles; c++) {
        uint32_t first = static_cast<uint32_t>(net.places.size()), length = 2 + next(3);
        for (uint32_t i = 0; i < length; i++) {
            net.places.push_back("p" + std::to_string(net.places.size()));
            moves.push_back({first + i, first + (i + 1) % length});
            cycleOf.push_back(c);
        }
        if (next(2)) {
            moves.push_back({first + next(length), first + next(length)});
            cycleOf.push_back(c);
        }
        net.initialMarking.push_back(first + next(length));
    }
    std::sort(net.initialMarking.begin(), net.initialMarking.end());
    std::vector<bool> merged(moves.size(), false);
    for (uint32_t m = 0; m < moves.size(); m++) {
        if (merged[m]) continue;
        std::set<uint32_t> pre{moves[m].first}, post{moves[m].second};
        uint32_t other = next(static_cast<uint32_t>(moves.size()));
        if (next(4) == 0 && !merged[other] && cycleOf[other] != cycleOf[m]) {
            merged[other] = true;
            pre.insert(moves[other].first);
            post.insert(moves[other].second);
        }
        net.transitions.push_back("O.t" + std::to_string(net.transitions.size()) + "+");
        net.preset.emplace_back(pre.begin(), pre.end());
        net.postset.emplace_back(post.begin(), post.end());
    }
    return net;
}

// Two or three cycles, each holding one token and made of the rise and fall
// of its own signals in turn (x+ x- y+ y- ...), some with a second instance
// beside a transition (a choice between equal edges), and places from a
// transition of one cycle to one of another. A signal is high exactly when
// the token is on the place after its rise: the reference codes come from
// the marking, not from the inference.
struct CyclicStg {
    StgNet net;
    std::vector<std::pair<uint32_t, uint32_t>> highPlace;  // per signal: the place that makes it high
    std::vector<bool> input;                                 // per signal
};

inline CyclicStg randomCyclicStg(const std::function<uint32_t(uint32_t)>& next) {
    CyclicStg g;
    StgNet& net = g.net;
    uint32_t signal = 0;
    for (uint32_t c = 0, cycles = 2 + next(2); c < cycles; c++) {
        uint32_t first = static_cast<uint32_t>(net.places.size()), length = 2 * (1 + next(3));
        for (uint32_t i = 0; i < length; i++) net.places.push_back("p" + std::to_string(first + i));
        for (uint32_t i = 0; i < length; i++) {
            uint32_t x = signal + i / 2;
            if (i % 2 == 0) {
                g.highPlace.push_back({first + i + 1, x});
                g.input.push_back(next(3) == 0);
            }
            std::string label = std::string(g.input[x] ? "i." : "O.") + "s" + std::to_string(x) + (i % 2 ? "-" : "+");
            for (uint32_t k = 0, copies = next(4) == 0 ? 2 : 1; k < copies; k++) {
                net.transitions.push_back(label + (copies > 1 ? "/" + std::to_string(k + 1) : ""));
                net.preset.push_back({first + i});
                net.postset.push_back({first + (i + 1) % length});
            }
        }
        signal += length / 2;
        net.initialMarking.push_back(first + next(length));
    }
    for (uint32_t k = next(3); k > 0; k--) {
        uint32_t from = next(static_cast<uint32_t>(net.transitions.size())),
                 to = next(static_cast<uint32_t>(net.transitions.size()));
        uint32_t p = static_cast<uint32_t>(net.places.size());
        net.places.push_back("q" + std::to_string(p));
        net.postset[from].push_back(p);
        net.preset[to].push_back(p);
        if (next(2)) net.initialMarking.push_back(p);
    }
    std::sort(net.initialMarking.begin(), net.initialMarking.end());
    return g;
}

// What a reduction adds: a new place cr1 from a random set of other
// transitions to a random transition, with 0 or 1 token. Returns that
// transition.
inline uint32_t addRandomPlace(StgNet& net, const std::function<uint32_t(uint32_t)>& next) {
    uint32_t place = static_cast<uint32_t>(net.places.size());
    net.places.push_back("cr1");
    uint32_t t = next(static_cast<uint32_t>(net.transitions.size()));
    for (uint32_t s = 0; s < net.transitions.size(); s++)
        if (s != t && next(3) == 0) net.postset[s].push_back(place);
    net.preset[t].push_back(place);
    if (next(2)) net.initialMarking.push_back(place);
    return t;
}

// The figures of any consistent net straight from its markings: a code is
// the parity of each signal's edges on a path from the initial marking (the
// initial values do not change which codes are shared), the enabled signals
// those of the enabled non-input transitions. The stable rule counts only the
// markings in which no dummy is enabled; pairs count over every marking.
inline NetEffects markingFigures(const StgNet& net, CountRule rule = CountRule::Every) {
    auto signalOf = [&](uint32_t t) {
        std::string name = net.transitions[t].substr(2);
        name = name.substr(0, name.find('/'));
        return net.transitions[t][0] == 'd' ? std::string() : name.substr(0, name.size() - 1);
    };
    std::map<Marking, std::set<std::string>> parity{{net.initialMarking, {}}};
    std::deque<Marking> work{net.initialMarking};
    std::map<std::set<std::string>, std::set<std::set<std::string>>> enabledByCode;
    std::set<std::pair<uint32_t, uint32_t>> pairs;
    NetEffects f;
    while (!work.empty()) {
        Marking m = work.front(), after, other, both;
        work.pop_front();
        std::set<std::string> enabled;
        bool dummyEnabled = false;
        for (uint32_t t = 0; t < net.transitions.size(); t++) {
            if (!fires(net, t, m, after)) continue;
            std::string x = signalOf(t);
            dummyEnabled = dummyEnabled || x.empty();
            if (!x.empty() && net.transitions[t][0] != 'i') enabled.insert(x);
            std::set<std::string> code = parity[m];
            if (!x.empty() && !code.erase(x)) code.insert(x);
            if (parity.emplace(after, code).second) work.push_back(after);
            for (uint32_t u = t + 1; u < net.transitions.size(); u++)
                if (fires(net, u, m, other) && fires(net, u, after, both) && fires(net, t, other, both))
                    pairs.insert({t, u});
        }
        if (rule == CountRule::Stable && dummyEnabled) continue;
        enabledByCode[parity[m]].insert(enabled);
        f.states++;
    }
    for (const auto& c : enabledByCode) f.conflictCodes += c.second.size() > 1;
    f.concurrentPairs = pairs.size();
    return f;
}

#endif
