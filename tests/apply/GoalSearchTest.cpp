#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <random>
#include <sstream>

#include "MarkingGraph.h"
#include "apply/GRewrite.h"
#include "apply/GoalSearch.h"
#include "apply/ListedReductions.h"

namespace {

// A reduced net by brute force: its token game from the initial marking,
// the figures straight from its markings, and the check against the original.
struct Verdict {
    bool passes = false;
    double states = 0, conflictCodes = 0;
    uint64_t pairs = 0;
};

std::string signalOf(const StgNet& net, uint32_t t) {
    if (net.transitions[t][0] == 'd') return "";
    std::string name = net.transitions[t].substr(2);
    name = name.substr(0, name.find('/'));
    return name.substr(0, name.size() - 1);
}

// The figures of a safe net straight from its markings.
Verdict figuresOf(const StgNet& net) {
    NetEffects f = markingFigures(net);
    Verdict v;
    v.states = f.states;
    v.conflictCodes = f.conflictCodes;
    v.pairs = f.concurrentPairs;
    return v;
}

bool safe(const StgNet& net, const Graph& g) {
    for (const auto& m : g.edges)
        for (const auto& e : m.second) {
            const auto& pre = net.preset[e.first];
            for (uint32_t p : net.postset[e.first])
                if (std::binary_search(m.first.begin(), m.first.end(), p) &&
                    std::find(pre.begin(), pre.end(), p) == pre.end())
                    return false;
        }
    return true;
}

// The places of the original, which come first in the reduced net.
Marking projected(const Marking& m, size_t places) {
    Marking p;
    for (uint32_t q : m)
        if (q < places) p.push_back(q);
    return p;
}

Verdict bruteForce(const StgNet& original, const StgNet& reduced, const std::vector<uint32_t>& delayed) {
    Graph g = graphOf(reduced), o = graphOf(original);
    if (!safe(reduced, g)) return Verdict();
    Verdict v = figuresOf(reduced);
    bool ok = true;
    for (const auto& m : g.edges)
        if (m.second.empty() && !o.edges.at(projected(m.first, original.places.size())).empty()) ok = false;
    for (uint32_t t : delayed) {
        std::set<Marking> can = canFire(g, t), could = canFire(o, t);
        bool occurs = false;
        for (const auto& m : g.edges) {
            for (const auto& e : m.second) occurs = occurs || e.first == t;
            if (could.count(projected(m.first, original.places.size())) && !can.count(m.first)) ok = false;
        }
        ok = ok && occurs;
    }
    v.passes = ok;
    return v;
}

struct Case {
    std::string text;
    StgNet net;
    EffectsBase base;
};

// The net with the reductions applied, its places those of the original first.
Verdict applied(const Case& c, const std::vector<AppliedReduction>& chosen) {
    std::vector<std::string> places;
    StgNet reduced = netOf(rewriteGText(c.text, c.net, chosen, places));
    // Match places and transitions of the reduced net to the original's by name.
    StgNet ordered;
    std::map<std::string, uint32_t> at;
    for (const std::string& p : c.net.places) at[p] = static_cast<uint32_t>(at.size());
    for (const std::string& p : reduced.places)
        if (!at.count(p)) at[p] = static_cast<uint32_t>(at.size());
    ordered.places.resize(at.size());
    for (const auto& p : at) ordered.places[p.second] = p.first;
    std::map<std::string, uint32_t> transition;
    for (uint32_t t = 0; t < reduced.transitions.size(); t++) transition[reduced.transitions[t]] = t;
    for (uint32_t t = 0; t < c.net.transitions.size(); t++) {
        uint32_t r = transition.at(c.net.transitions[t]);
        ordered.transitions.push_back(c.net.transitions[t]);
        std::vector<uint32_t> pre, post;
        for (uint32_t p : reduced.preset[r]) pre.push_back(at.at(reduced.places[p]));
        for (uint32_t p : reduced.postset[r]) post.push_back(at.at(reduced.places[p]));
        std::sort(pre.begin(), pre.end());
        std::sort(post.begin(), post.end());
        ordered.preset.push_back(pre);
        ordered.postset.push_back(post);
    }
    for (uint32_t p : reduced.initialMarking) ordered.initialMarking.push_back(at.at(reduced.places[p]));
    std::sort(ordered.initialMarking.begin(), ordered.initialMarking.end());
    std::vector<uint32_t> delayed;
    for (const AppliedReduction& r : chosen) delayed.push_back(r.delayed);
    return bruteForce(c.net, ordered, delayed);
}

bool prepared(Case& c, const std::string& text) {
    c.text = text;
    c.net = netOf(text);
    bool above;
    std::string problem;
    return prepareEffects(c.net, c.text, 100000, CountRule::Every, c.base, above, problem);
}

// The best figures of every set of up to three listed reductions that passes, by brute force.
Verdict exhaustive(const Case& c, const std::vector<AppliedReduction>& listed, Goal goal) {
    Verdict best = figuresOf(c.net);
    best.passes = true;
    const uint64_t pairs = best.pairs;
    auto better = [&](const Verdict& a, const Verdict& b) {
        EffectsRow x, y;
        x.before.concurrentPairs = y.before.concurrentPairs = pairs;
        x.after = {a.states, a.conflictCodes, a.pairs};
        y.after = {b.states, b.conflictCodes, b.pairs};
        return betterForGoal(goal, x, y);
    };
    const size_t n = listed.size();
    for (size_t i = 0; i < n; i++)
        for (size_t j = i; j < n; j++)
            for (size_t k = j; k < n; k++) {
                if ((j == i && k != i) || (k == j && j != i)) continue;  // sizes 1, 2 and 3, each set once
                std::vector<AppliedReduction> chosen{listed[i]};
                if (j > i) chosen.push_back(listed[j]);
                if (k > j) chosen.push_back(listed[k]);
                Verdict v = applied(c, chosen);
                if (v.passes && better(v, best)) best = v;
            }
    return best;
}

std::vector<AppliedReduction> listedOf(const Case& c) {
    std::vector<std::string> lines;
    std::string problem;
    EXPECT_TRUE(listedReductions(c.net, 1, lines, problem)) << problem;
    std::vector<AppliedReduction> all;
    for (const std::string& line : lines) {
        AppliedReduction r;
        EXPECT_TRUE(parseReduction(line, c.net, r, problem)) << problem;
        all.push_back(r);
    }
    return all;
}

// The search's answer: every step passes by brute force with the figures the
// search gives, and it is never worse than the best set of up to three.
void expectNeverWorse(const Case& c, Goal goal, uint32_t& reached) {
    GoalSettings settings;
    settings.goal = goal;
    settings.jobs = 2;
    GoalOutcome outcome;
    std::string problem;
    ASSERT_TRUE(searchGoal(c.base, {}, settings, outcome, problem)) << problem;
    std::vector<AppliedReduction> chosen;
    for (const GoalStep& s : outcome.steps) {
        chosen.push_back(s.added);
        Verdict v = applied(c, chosen);
        EXPECT_TRUE(v.passes) << s.added.text;
        EXPECT_EQ(v.states, s.row.after.states);
        EXPECT_EQ(v.conflictCodes, s.row.after.conflictCodes);
        EXPECT_EQ(v.pairs, s.row.after.concurrentPairs);
    }
    Verdict best = exhaustive(c, listedOf(c), goal);
    const EffectsRow& r = outcome.result;
    if (goal == Goal::Conflicts) {
        EXPECT_LE(r.after.conflictCodes, best.conflictCodes);
        if (r.after.conflictCodes == best.conflictCodes) {
            EXPECT_GE(r.after.concurrentPairs, best.pairs);
        }
        reached += best.conflictCodes < c.base.before.conflictCodes;  // something to find, and found
    } else {
        EXPECT_LE(r.after.states, best.states);
        if (r.after.states == best.states) {
            EXPECT_GE(r.after.concurrentPairs, best.pairs);
        }
    }
}

// A net of the random generator as .g text: every place explicit.
std::string gText(const StgNet& net) {
    std::set<std::string> inputs, outputs;
    for (uint32_t t = 0; t < net.transitions.size(); t++)
        (net.transitions[t][0] == 'i' ? inputs : outputs).insert(signalOf(net, t));
    std::string text = ".model random\n.inputs";
    for (const std::string& x : inputs) text += " " + x;
    text += "\n.outputs";
    for (const std::string& x : outputs) text += " " + x;
    text += "\n.graph\n";
    for (uint32_t t = 0; t < net.transitions.size(); t++) {
        const std::string name = net.transitions[t].substr(2);
        for (uint32_t p : net.preset[t]) text += net.places[p] + " " + name + "\n";
        for (uint32_t p : net.postset[t]) text += name + " " + net.places[p] + "\n";
    }
    text += ".marking {";
    for (uint32_t p : net.initialMarking) text += " " + net.places[p];
    return text + " }\n.end\n";
}

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(GoalSearch, NeverWorseThanEverySetOfUpToThreeOnTheExamples) {
    uint32_t reached = 0;
    for (const char* name : {"handshake", "celement", "pipeline", "choice", "call", "sequencer", "interlock"}) {
        SCOPED_TRACE(name);
        Case c;
        ASSERT_TRUE(prepared(c, fileText(std::string(VEXIL_SOURCE_DIR) + "/examples/" + name + ".g")));
        for (Goal goal : {Goal::Conflicts, Goal::States}) expectNeverWorse(c, goal, reached);
    }
    EXPECT_GE(reached, 2u);  // the sequencer and the interlock lose codes in conflict
}

TEST(GoalSearch, NeverWorseThanEverySetOfUpToThreeOnRandomStgs) {
    std::mt19937 random(31);
    auto next = [&random](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    uint32_t compared = 0, withConflicts = 0, reached = 0;
    for (int i = 0; compared < 200 && i < 20000; i++) {
        CyclicStg g = randomCyclicStg(next);
        if (!safe(g.net, graphOf(g.net))) continue;
        const std::string text = gText(g.net);
        Case c;
        if (!prepared(c, text) || listedOf(c).size() > 24) continue;
        SCOPED_TRACE(text);
        withConflicts += c.base.before.conflictCodes > 0;
        for (Goal goal : {Goal::Conflicts, Goal::States}) expectNeverWorse(c, goal, reached);
        compared++;
    }
    EXPECT_EQ(compared, 200u);
    EXPECT_GT(withConflicts, 5u);
    EXPECT_GT(reached, 0u) << withConflicts;
}

// No single reduction of the interlock removes every conflict; two together
// do, and the search finds them with the least concurrency lost.
TEST(GoalSearch, TwoReductionsTogetherWhereNoneAloneSuffices) {
    Case c;
    ASSERT_TRUE(prepared(c, fileText(std::string(VEXIL_SOURCE_DIR) + "/examples/interlock.g")));
    for (const AppliedReduction& r : listedOf(c)) {
        bool above;
        EXPECT_GT(setFigures(c.base, {r}, above).after.conflictCodes, 0) << r.text;
    }
    GoalOutcome outcome;
    std::string problem;
    ASSERT_TRUE(searchGoal(c.base, {}, GoalSettings(), outcome, problem)) << problem;
    ASSERT_EQ(outcome.steps.size(), 2u);
    EXPECT_EQ(outcome.result.after.conflictCodes, 0);
    EXPECT_EQ(outcome.result.before.concurrentPairs - outcome.result.after.concurrentPairs, 2u);
    // The reductions given are the only candidates: with one of the two, the other cannot be found.
    AppliedReduction only;
    ASSERT_TRUE(parseReduction("O.b+ --> O.a+", c.net, only, problem)) << problem;
    ASSERT_TRUE(searchGoal(c.base, {only}, GoalSettings(), outcome, problem)) << problem;
    ASSERT_EQ(outcome.steps.size(), 1u);
    EXPECT_EQ(outcome.result.after.conflictCodes, 2);
    EXPECT_EQ(outcome.extensions, 0u);
}

// The public master-read controller: 316 codes in conflict, none left by two
// reductions that remove 6 of its 198 concurrent pairs.
TEST(GoalSearch, MasterReadReachesCompleteStateCoding) {
    const std::string path = std::string(VEXIL_SOURCE_DIR) + "/../shared/stg/sis-master-read.g";
    if (!std::ifstream(path)) GTEST_SKIP() << "no " << path;
    Case c;
    ASSERT_TRUE(prepared(c, fileText(path)));
    EXPECT_EQ(c.base.before.conflictCodes, 316);
    GoalOutcome outcome;
    std::string problem;
    ASSERT_TRUE(searchGoal(c.base, {}, GoalSettings(), outcome, problem)) << problem;
    EXPECT_EQ(outcome.result.after.conflictCodes, 0);
    EXPECT_LE(outcome.result.before.concurrentPairs - outcome.result.after.concurrentPairs, 6u);
    std::vector<AppliedReduction> chosen;
    for (const GoalStep& s : outcome.steps) chosen.push_back(s.added);
    EXPECT_EQ(applied(c, chosen).conflictCodes, 0);
    EXPECT_TRUE(applied(c, chosen).passes);
}

}  // namespace

namespace {

// The sequencer's last code needs a state signal: the search says so, and its
// two firing sequences replay on the reduced net to states with one code that
// enable different outputs.
TEST(GoalSearch, TheCodeLeftComesWithTwoSequencesThatReplay) {
    Case c;
    ASSERT_TRUE(prepared(c, fileText(std::string(VEXIL_SOURCE_DIR) + "/examples/sequencer.g")));
    GoalOutcome outcome;
    std::string problem;
    ASSERT_TRUE(searchGoal(c.base, {}, GoalSettings(), outcome, problem)) << problem;
    ASSERT_EQ(outcome.result.after.conflictCodes, 1);
    EXPECT_FALSE(outcome.atLimit);
    EXPECT_GT(outcome.extensions, 0u);
    ASSERT_TRUE(outcome.evidenceKnown);
    ASSERT_EQ(outcome.evidence.size(), 1u);
    std::vector<AppliedReduction> chosen;
    for (const GoalStep& s : outcome.steps) chosen.push_back(s.added);
    std::vector<std::string> places;
    StgNet reduced = netOf(rewriteGText(c.text, c.net, chosen, places));
    std::map<std::string, uint32_t> number;
    for (uint32_t t = 0; t < reduced.transitions.size(); t++) number[reduced.transitions[t]] = t;
    // The parity of each signal's edges and the non-input signals enabled at the end of a sequence.
    auto replay = [&](const std::vector<uint32_t>& sequence) {
        Marking m = reduced.initialMarking;
        std::set<std::string> parity, enabled;
        for (uint32_t t : sequence) {
            Marking next;
            uint32_t r = number.at(c.net.transitions[t]);
            EXPECT_TRUE(fires(reduced, r, m, next)) << reduced.transitions[r];
            m = next;
            std::string x = signalOf(reduced, r);
            if (!parity.erase(x)) parity.insert(x);
        }
        for (uint32_t t = 0; t < reduced.transitions.size(); t++) {
            Marking next;
            if (reduced.transitions[t][0] != 'i' && fires(reduced, t, m, next)) enabled.insert(signalOf(reduced, t));
        }
        return std::make_pair(parity, enabled);
    };
    const CodeConflict& e = outcome.evidence[0];
    auto first = replay(e.first), second = replay(e.second);
    EXPECT_EQ(first.first, second.first);    // one code
    EXPECT_NE(first.second, second.second);  // different outputs next
    EXPECT_EQ(std::vector<std::string>(first.second.begin(), first.second.end()), e.enabledFirst);
    EXPECT_EQ(std::vector<std::string>(second.second.begin(), second.second.end()), e.enabledSecond);
    EXPECT_EQ(e.code, "r=1 x=0 xa=0 y=0 ya=0 a=0");
}

}  // namespace
