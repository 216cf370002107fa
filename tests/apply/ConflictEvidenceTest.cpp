#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include <nlohmann/json.hpp>

#include "MarkingGraph.h"
#include "PrefixChecks.h"
#include "PrefixFixture.h"
#include "apply/ConflictEvidence.h"
#include "apply/Effects.h"
#include "apply/GRewrite.h"
#include "apply/ReductionText.h"

namespace {

// What a state of the net shows, from its marking alone.
struct Seen {
    std::string code;
    std::vector<std::string> enabled;  // non-input signals, in the order of the signals
};

// The reference of a random cyclic STG or of a net reduced from it: a signal
// is high where the token is on the place after its rise; one that never
// fires in the STG keeps the value 0 the codes give it.
struct Reference {
    Graph graph;
    std::map<Marking, Seen> seen;
    std::set<std::string> inConflict;
};

Reference referenceOf(const CyclicStg& g, const StgNet& net) {
    Reference r;
    r.graph = graphOf(net);
    auto signalOf = [&](uint32_t t) { return static_cast<uint32_t>(std::stoul(net.transitions[t].substr(3))); };
    std::set<uint32_t> fired;
    for (const auto& m : graphOf(g.net).edges)
        for (const auto& e : m.second) fired.insert(signalOf(e.first));
    std::map<std::string, std::set<std::vector<std::string>>> byCode;
    for (const auto& m : r.graph.edges) {
        Seen s;
        for (uint32_t x = 0; x < g.highPlace.size(); x++) {
            bool high = fired.count(x) && std::binary_search(m.first.begin(), m.first.end(), g.highPlace[x].first);
            s.code += (x ? " s" : "s") + std::to_string(x) + (high ? "=1" : "=0");
        }
        std::set<uint32_t> enabled;
        for (const auto& e : m.second)
            if (!g.input[signalOf(e.first)]) enabled.insert(signalOf(e.first));
        for (uint32_t x : enabled) s.enabled.push_back("s" + std::to_string(x));
        byCode[s.code].insert(s.enabled);
        r.seen[m.first] = s;
    }
    for (const auto& c : byCode)
        if (c.second.size() > 1) r.inConflict.insert(c.first);
    return r;
}

// Each conflict replays on the net to two states with its code that enable
// what it says, by shortest sequences, and no other pair of such states is
// nearer; its codes are exactly those in conflict.
void expectEvidence(const std::vector<CodeConflict>& conflicts, const Reference& r, const StgNet& net) {
    std::set<std::string> codes;
    for (const CodeConflict& c : conflicts) {
        SCOPED_TRACE(c.code);
        EXPECT_TRUE(codes.insert(c.code).second) << "a code twice";
        Marking first = run(net, net.initialMarking, c.first), second = run(net, net.initialMarking, c.second);
        const Seen &a = r.seen.at(first), &b = r.seen.at(second);
        EXPECT_EQ(a.code, c.code);
        EXPECT_EQ(b.code, c.code);
        EXPECT_EQ(a.enabled, c.enabledFirst);
        EXPECT_EQ(b.enabled, c.enabledSecond);
        EXPECT_NE(c.enabledFirst, c.enabledSecond);
        EXPECT_EQ(c.first.size(), r.graph.distance.at(first));
        EXPECT_EQ(c.second.size(), r.graph.distance.at(second));
        std::pair<size_t, size_t> best{SIZE_MAX, SIZE_MAX};
        for (const auto& m : r.seen)
            for (const auto& n : r.seen)
                if (m.second.code == c.code && n.second.code == c.code && m.second.enabled != n.second.enabled) {
                    size_t d = r.graph.distance.at(m.first), e = r.graph.distance.at(n.first);
                    best = std::min(best, std::make_pair(std::max(d, e), d + e));
                }
        EXPECT_EQ(std::make_pair(std::max(c.first.size(), c.second.size()), c.first.size() + c.second.size()), best);
    }
    EXPECT_EQ(codes, r.inConflict);
}

TEST(ConflictEvidence, ReplaysToTheNearestStatesOfRandomStgsAndTheirReductions) {
    std::mt19937 random(31);
    auto next = [&random](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    uint32_t compared = 0, withConflicts = 0, reducedWithConflicts = 0;
    for (int i = 0; compared < 200 && i < 20000; i++) {
        CyclicStg g = randomCyclicStg(next);
        if (!exploreStates(g.net).overfilledPlaces.empty()) continue;
        SCOPED_TRACE("net " + std::to_string(i));
        NetStates states;
        ASSERT_EQ(exploreNet(g.net, 100000, states), Exploration::Complete);
        Signals signals = signalsOf(g.net);
        StateCodes codes;
        std::string signal;
        ASSERT_TRUE(stateCodes(states.graph, signals, codes, signal)) << signal;
        std::vector<CodeConflict> before = codeConflicts(states, codes, signals);
        EXPECT_EQ(before.size(), effectsOf(states, codes, signals).conflictCodes);
        expectEvidence(before, referenceOf(g, g.net), g.net);

        StgNet reduced = g.net;
        addRandomPlace(reduced, next);
        if (!exploreStates(reduced).overfilledPlaces.empty()) continue;
        ReducedStates after;
        ASSERT_EQ(exploreReduced(g.net, states, reduced, 100000, after), Exploration::Complete);
        std::vector<CodeConflict> left = codeConflicts(after, codes, signals);
        EXPECT_EQ(left.size(), effectsOf(after, codes, signals).conflictCodes);
        expectEvidence(left, referenceOf(g, reduced), reduced);
        compared++;
        withConflicts += !before.empty();
        reducedWithConflicts += !left.empty();
    }
    EXPECT_EQ(compared, 200u);
    EXPECT_GT(withConflicts, 20u);
    EXPECT_GT(reducedWithConflicts, 20u);
}

// The sequencer's last code, once y's reset waits for xa-: r high and all else
// low, after r+ (x+ is next) and after x's whole handshake (y+ is next).
TEST(ConflictEvidence, TheSequencersLastCodeNeedsAStateSignal) {
    const std::string text = readFile(std::string(VEXIL_SOURCE_DIR) + "/examples/sequencer.g");
    StgNet net = netOf(text);
    NetStates states;
    ASSERT_EQ(exploreNet(net, 1000, states), Exploration::Complete);
    Signals signals = signalsOf(net);
    StateCodes codes;
    std::string signal;
    ASSERT_TRUE(stateCodes(states.graph, signals, codes, signal));
    EXPECT_EQ(codeConflicts(states, codes, signals).size(), 3u);
    AppliedReduction r;
    std::string problem;
    ASSERT_TRUE(parseReduction("i.xa- --> O.y-", net, r, problem)) << problem;
    std::vector<std::string> places;
    StgNet reduced = netOf(rewriteGText(text, net, {r}, places));
    ReducedStates after;
    ASSERT_EQ(exploreReduced(net, states, reduced, 1000, after), Exploration::Complete);
    std::vector<CodeConflict> left = codeConflicts(after, codes, signals);
    ASSERT_EQ(left.size(), 1u);
    const CodeConflict& c = left[0];
    EXPECT_EQ(c.code, "r=1 x=0 xa=0 y=0 ya=0 a=0");
    // Every signal starts low here: the code at the end of a sequence is each signal's parity along it.
    for (const std::vector<uint32_t>* path : {&c.first, &c.second}) {
        run(reduced, reduced.initialMarking, *path);
        std::map<std::string, int> parity;
        for (uint32_t t : *path) parity[signals.names[signals.signalOf[t]]] ^= 1;
        std::string code;
        for (const std::string& x : signals.names) code += (code.empty() ? "" : " ") + x + "=" + std::to_string(parity[x]);
        EXPECT_EQ(code, c.code);
    }
    EXPECT_EQ(c.enabledFirst, std::vector<std::string>{"x"});
    EXPECT_EQ(c.enabledSecond, std::vector<std::string>{"y"});
    EXPECT_EQ(conflictsText(left, net.transitions, "  "),
              "  r=1 x=0 xa=0 y=0 ya=0 a=0\n"
              "    enables x: i.r+\n"
              "    enables y: i.r+ O.x+ i.xa+ O.x- i.xa-\n");
    nlohmann::json json = nlohmann::json::parse(conflictsJson(left, net.transitions).dump());
    EXPECT_EQ(json, nlohmann::json::parse(R"([{"code": "r=1 x=0 xa=0 y=0 ya=0 a=0", "first": ["i.r+"],
        "enabled_first": ["x"], "second": ["i.r+", "O.x+", "i.xa+", "O.x-", "i.xa-"], "enabled_second": ["y"]}])"));
}

// The shipped examples, dummies among them, and every reduction of one
// transition by another: as many conflicts as codes counted in conflict, and
// each pair of sequences flips every signal as often, modulo 2, and ends in
// markings that enable the non-input signals it says.
TEST(ConflictEvidence, ShippedExamplesAndTheirSingleReductions) {
    for (const char* name : {"call", "celement", "choice", "handshake", "pipeline", "sequencer"}) {
        SCOPED_TRACE(name);
        const std::string text = readFile(std::string(VEXIL_SOURCE_DIR) + "/examples/" + name + ".g");
        StgNet net = netOf(text);
        NetStates states;
        ASSERT_EQ(exploreNet(net, 100000, states), Exploration::Complete);
        Signals signals = signalsOf(net);
        StateCodes codes;
        std::string signal;
        ASSERT_TRUE(stateCodes(states.graph, signals, codes, signal)) << signal;
        auto expectReplays = [&](const std::vector<CodeConflict>& conflicts, const StgNet& on) {
            for (const CodeConflict& c : conflicts) {
                std::vector<int> parity(signals.names.size(), 0);
                std::vector<std::vector<std::string>> enabled;
                for (const std::vector<uint32_t>* path : {&c.first, &c.second}) {
                    Marking m = run(on, on.initialMarking, *path), next;
                    for (uint32_t t : *path)
                        if (signals.signalOf[t] >= 0) parity[signals.signalOf[t]] ^= 1;
                    std::vector<bool> is(signals.names.size(), false);
                    for (uint32_t t = 0; t < on.transitions.size(); t++)
                        if (signals.signalOf[t] >= 0 && !signals.input[signals.signalOf[t]] && fires(on, t, m, next))
                            is[signals.signalOf[t]] = true;
                    enabled.emplace_back();
                    for (size_t x = 0; x < is.size(); x++)
                        if (is[x]) enabled.back().push_back(signals.names[x]);
                }
                EXPECT_EQ(parity, std::vector<int>(signals.names.size(), 0)) << c.code;
                EXPECT_EQ(enabled[0], c.enabledFirst) << c.code;
                EXPECT_EQ(enabled[1], c.enabledSecond) << c.code;
            }
        };
        std::vector<CodeConflict> before = codeConflicts(states, codes, signals);
        EXPECT_EQ(before.size(), effectsOf(states, codes, signals).conflictCodes);
        expectReplays(before, net);
        for (uint32_t from = 0; from < net.transitions.size(); from++)
            for (uint32_t to = 0; to < net.transitions.size(); to++) {
                if (from == to || net.transitions[to][0] == 'i') continue;
                AppliedReduction r;
                r.set = {from};
                r.delayed = to;
                r.tokens = (from + to) % 2;
                std::vector<std::string> places;
                StgNet reduced = netOf(rewriteGText(text, net, {r}, places));
                ReducedStates after;
                if (exploreReduced(net, states, reduced, 100000, after) != Exploration::Complete) continue;
                SCOPED_TRACE(net.transitions[from] + " to " + net.transitions[to]);
                std::vector<CodeConflict> left = codeConflicts(after, codes, signals);
                EXPECT_EQ(left.size(), effectsOf(after, codes, signals).conflictCodes);
                expectReplays(left, reduced);
            }
    }
}

// A state that enables no non-input signal, and the initial state itself, as text.
TEST(ConflictEvidence, TextSaysNoneAndTheInitialState) {
    std::vector<CodeConflict> conflicts{{"a=0 b=1", {}, {1, 0}, {}, {"b", "c"}}};
    EXPECT_EQ(conflictsText(conflicts, {"i.a+", "O.b-"}, ""),
              "a=0 b=1\n  enables none: the initial state\n  enables b, c: O.b- i.a+\n");
}

}  // namespace
