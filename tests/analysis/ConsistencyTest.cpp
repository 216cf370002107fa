#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "PrefixFixture.h"
#include "RandomStg.h"
#include "analysis/Consistency.h"
#include "model/PrefixReader.h"

// The consistency of the prefix against a token game on the net: every firing
// sequence of a consistent signal alternates its edges, and a signal that the
// prefix finds inconsistent has a marking reached with both of its values or
// an edge that fires the wrong way.

namespace {

// What the token game says of one signal.
struct Verdict {
    bool alternates = false;  // some initial value makes every firing sequence alternate its edges
    bool codeOfMarking = false;  // that value also gives each reachable marking one value of the signal
};

Verdict tokenGame(const RandomStg& g, uint32_t x) {
    Verdict v;
    for (int initial = 0; initial < 2; initial++) {
        std::set<std::pair<std::vector<bool>, int>> seen;
        std::map<std::vector<bool>, std::set<int>> values;
        std::vector<bool> start(g.places, false);
        for (uint32_t p : g.marked) start[p] = true;
        std::deque<std::pair<std::vector<bool>, int>> work{{start, initial}};
        seen.insert(work.front());
        bool wrong = false;
        while (!work.empty()) {
            auto [m, value] = work.front();
            work.pop_front();
            values[m].insert(value);
            for (uint32_t t = 0; t < g.signal.size(); t++) {
                bool enabled = true;
                for (uint32_t p : g.preset[t]) enabled = enabled && m[p];
                if (!enabled) continue;
                std::vector<bool> after = m;
                for (uint32_t p : g.preset[t]) after[p] = false;
                for (uint32_t p : g.postset[t]) after[p] = true;
                int afterValue = value;
                if (g.signal[t] == int32_t(x)) {
                    if (value == (g.rising[t] ? 1 : 0)) wrong = true;
                    afterValue = g.rising[t] ? 1 : 0;
                }
                if (seen.insert({after, afterValue}).second) work.push_back({after, afterValue});
            }
        }
        if (wrong) continue;
        v.alternates = true;
        bool unique = true;
        for (const auto& m : values) unique = unique && m.second.size() == 1;
        v.codeOfMarking = v.codeOfMarking || unique;
    }
    return v;
}

// The prefix's verdict per signal of the net, by the signal numbers of g.
std::vector<bool> prefixVerdict(const RandomStg& g) {
    TempFile stg(gText(g));
    TempFile mci{std::string()};
    RunResult unfolded = runProgram(VEXIL_UNFOLD_BINARY, {stg.path(), mci.path()});
    EXPECT_EQ(unfolded.status, 0) << unfolded.err << gText(g);
    Prefix* prefix = loadPrefix(mci.path());
    SignalEdges edges;
    edges.count = g.signals;
    for (uint32_t i = 0; i < prefix->net->transitionCount(); i++) {
        std::string name = prefix->net->transition(i)->name();
        bool dummy = name.compare(0, 2, "d.") == 0;
        edges.signalOf.push_back(dummy ? -1 : std::stoi(name.substr(3)));
        edges.rising.push_back(!dummy && name.find('+') != std::string::npos);
    }
    CausalIndex index(*prefix);
    ConcurrencyRelation relation(index);
    std::vector<bool> bad = inconsistentSignals(index, relation, edges);
    delete prefix->net;
    delete prefix;
    return bad;
}

// On these nets every marking from which a signal cannot change again is
// reached with one value of it, so the prefix decides exactly what the state
// graph does: one initial value fits every edge and gives each reachable
// marking one code.
TEST(Consistency, AgreesWithTheTokenGameOnRandomStgs) {
    std::mt19937 random(31);
    uint32_t consistent = 0, inconsistent = 0;
    for (int n = 0; n < 300; n++) {
        RandomStg g = randomStg(random);
        std::vector<bool> bad = prefixVerdict(g);
        for (uint32_t x = 0; x < g.signals; x++) {
            Verdict v = tokenGame(g, x);
            EXPECT_EQ(bad[x], !v.codeOfMarking) << "s" << x << " of\n" << gText(g);
            // What the prefix passes, every firing sequence alternates.
            EXPECT_TRUE(bad[x] || v.alternates) << "s" << x << " of\n" << gText(g);
            (bad[x] ? inconsistent : consistent)++;
        }
    }
    // Both kinds, often.
    EXPECT_GT(consistent, 200u);
    EXPECT_GT(inconsistent, 200u);
}

// Where the prefix cannot see: s0 rises before a marking that a dummy
// reaches with s0 low, and never changes after it. Every firing sequence
// alternates, so no configuration of the prefix contradicts an initial value,
// but that marking has two codes.
TEST(Consistency, ATwoCodeMarkingAfterWhichTheSignalStaysIsNotSeen) {
    RandomStg g;
    g.places = 5;  // p0, then r1 r2, then q1 q2
    g.signals = 1;
    g.preset = {{0}, {1}, {2}, {0}};
    g.postset = {{1, 2}, {3}, {4}, {3, 4}};
    g.signal = {-1, 0, -1, -1};
    g.rising = {false, true, false, false};
    g.marked = {0};
    Verdict v = tokenGame(g, 0);
    EXPECT_TRUE(v.alternates);
    EXPECT_FALSE(v.codeOfMarking);
    EXPECT_FALSE(prefixVerdict(g)[0]);
}

}  // namespace
