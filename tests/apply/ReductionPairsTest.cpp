#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "MarkingGraph.h"
#include "apply/ReducedCheck.h"
#include "apply/ReductionPairs.h"

namespace {

// A new place to a random transition t, marked or not, from a random set of
// others, or from `from` alone when given.
uint32_t addRandomPlace(StgNet& net, uint32_t transitions, const std::function<uint32_t(uint32_t)>& next,
                        uint32_t t, uint32_t from = UINT32_MAX) {
    uint32_t place = static_cast<uint32_t>(net.places.size());
    net.places.push_back("cr" + std::to_string(place));
    for (uint32_t s = 0; s < transitions; s++)
        if (s != t && (from == UINT32_MAX ? next(3) == 0 : s == from)) net.postset[s].push_back(place);
    net.preset[t].push_back(place);
    if (next(2)) net.initialMarking.push_back(place);
    return t;
}

// A loop of fork-join stages: each stage's transition forks two or three
// branches of one or two steps, joined by the next stage's; a step is
// sometimes a choice of two transitions. Every step fires once a round, so
// many places between two of them stay 1-bounded, and a place that waits for
// one side of a choice starves; when a free cycle beside the loop goes on,
// delays that wait for each other starve rather than deadlock.
StgNet forkJoinLoop(const std::function<uint32_t(uint32_t)>& next) {
    StgNet net;
    auto transition = [&net]() {
        net.transitions.push_back("O.t" + std::to_string(net.transitions.size()) + "+");
        net.preset.emplace_back();
        net.postset.emplace_back();
        return static_cast<uint32_t>(net.transitions.size() - 1);
    };
    auto place = [&net]() {
        net.places.push_back("p" + std::to_string(net.places.size()));
        return static_cast<uint32_t>(net.places.size() - 1);
    };
    const uint32_t stages = 2 + next(2);
    for (uint32_t s = 0; s < stages; s++) transition();
    for (uint32_t s = 0; s < stages; s++)
        for (uint32_t b = 0, branches = 2 + next(2); b < branches; b++) {
            uint32_t at = place();
            net.postset[s].push_back(at);
            for (uint32_t k = 0, steps = 1 + next(2); k < steps; k++) {
                uint32_t to = place();
                for (uint32_t c = 0, choices = next(4) == 0 ? 2 : 1; c < choices; c++) {
                    uint32_t t = transition();
                    net.preset[t] = {at};
                    net.postset[t] = {to};
                }
                at = to;
            }
            net.preset[(s + 1) % stages].push_back(at);
            if (s + 1 == stages) net.initialMarking.push_back(at);
        }
    // Beside it, sometimes, a free cycle of two transitions that goes on when the loop is stuck.
    if (next(2)) {
        uint32_t p = place(), q = place(), up = transition(), down = transition();
        net.preset[up] = {p};
        net.postset[up] = {q};
        net.preset[down] = {q};
        net.postset[down] = {p};
        net.initialMarking.push_back(p);
    }
    for (auto* lists : {&net.preset, &net.postset})
        for (auto& l : *lists) std::sort(l.begin(), l.end());
    std::sort(net.initialMarking.begin(), net.initialMarking.end());
    return net;
}

// What the token game says of a net with places added after the original's:
// "" when it is safe, adds no deadlock and starves none of delayed; else the
// first of "new deadlock" and "T starves" that holds.
std::string referenceProblem(const StgNet& original, const StgNet& reduced, const std::vector<uint32_t>& delayed) {
    if (!exploreStates(reduced).overfilledPlaces.empty()) return "unsafe";
    Graph before = graphOf(original), after = graphOf(reduced);
    auto projected = [&](Marking m) {
        for (uint32_t p = static_cast<uint32_t>(original.places.size()); p < reduced.places.size(); p++)
            m = without(m, p);
        return m;
    };
    for (const auto& m : after.edges)
        if (m.second.empty() && !before.edges.at(projected(m.first)).empty()) return "new deadlock";
    for (uint32_t t : delayed) {
        std::set<Marking> could = canFire(before, t), can = canFire(after, t);
        for (const auto& m : after.edges)
            if (!can.count(m.first) && could.count(projected(m.first))) return reduced.transitions[t] + " starves";
    }
    return "";
}

// Two reductions that pass alone, checked together, against the token game.
TEST(ReductionPairs, JointVerdictsAgreeWithTheStateSpace) {
    std::mt19937 random(7);
    auto next = [&random](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    uint32_t compared = 0, deadlocked = 0, starved = 0;
    for (int i = 0; compared < 600 && i < 50000; i++) {
        StgNet original = i % 4 == 0 ? randomSmallNet(next) : i % 4 == 1 ? randomCyclicNet(next) : forkJoinLoop(next);
        if (!exploreStates(original).overfilledPlaces.empty()) continue;
        const uint32_t n = static_cast<uint32_t>(original.transitions.size());
        StgNet first = original, second = original, joint;
        // Half of the pairs are a place from u to v and one from v to u: they wait for each other.
        uint32_t a = next(n), b = next(n), u = next(n);
        if (u == a || next(2)) {
            a = addRandomPlace(first, n, next, a);
            b = addRandomPlace(second, n, next, b);
        } else {
            addRandomPlace(first, n, next, a, u);
            b = addRandomPlace(second, n, next, u, a);
        }
        if (!referenceProblem(original, first, {a}).empty() || !referenceProblem(original, second, {b}).empty())
            continue;
        // The joint net: both new places, the second renumbered after the first.
        joint = first;
        joint.places.push_back("cr" + std::to_string(joint.places.size()));
        const uint32_t q = static_cast<uint32_t>(original.places.size()), moved = q + 1;
        for (uint32_t t = 0; t < n; t++) {
            if (std::count(second.postset[t].begin(), second.postset[t].end(), q)) joint.postset[t].push_back(moved);
            if (std::count(second.preset[t].begin(), second.preset[t].end(), q)) joint.preset[t].push_back(moved);
        }
        if (std::count(second.initialMarking.begin(), second.initialMarking.end(), q))
            joint.initialMarking.push_back(moved);
        std::vector<uint32_t> delayed{a};
        if (b != a) delayed.push_back(b);
        SCOPED_TRACE("net " + std::to_string(i));
        compared++;
        std::string expected = referenceProblem(original, joint, delayed);
        ASSERT_NE(expected, "unsafe");  // a place bounded alone stays bounded when behaviour is removed
        OriginalStates states = exploreOriginal(original, DefaultMaxStates);
        JointVerdict v = checkJoint(original, states.states, joint, delayed, DefaultMaxStates);
        EXPECT_TRUE(v.decided);
        EXPECT_EQ(v.problem, expected);
        deadlocked += expected == "new deadlock";
        starved += expected.find("starves") != std::string::npos;
        // Too small a limit leaves the pair undecided, never approved.
        if (graphOf(joint).edges.size() > 1) {
            JointVerdict small = checkJoint(original, states.states, joint, delayed, 1);
            EXPECT_FALSE(small.decided);
            EXPECT_FALSE(small.problem.empty());
        }
    }
    EXPECT_EQ(compared, 600u);
    // The sample must hold pairs that fail together each way.
    EXPECT_GT(deadlocked, 5u);
    EXPECT_GT(starved, 5u);
}

}  // namespace

// Pairs are kept only when they have a problem: checking all pairs of 10,000 rows (50 million) stays within a
// limit far below what a list of every pair would take, and the problems come back in row order whatever the
// threads.
TEST(ReductionPairsDeathTest, OnlyThePairsWithProblemsAreKept) {
    auto run = [](unsigned threads) {
#ifndef VEXIL_SANITIZED
        struct rlimit r = {256ull << 20, 256ull << 20};  // a list of every pair: 2.4 GB
        if (setrlimit(RLIMIT_AS, &r) != 0) std::exit(3);
#endif
        std::vector<uint32_t> rows;
        for (uint32_t i = 0; i < 10000; i++) rows.push_back(2 * i + 1);
        std::vector<RowPair> found = pairsWithProblems(rows, threads, [](uint32_t i, uint32_t j) {
            JointVerdict v;
            if ((i + j) % 4999 == 0 && j - i < 600) v.problem = "new deadlock";
            if (i == 1 && j == 19999) v = {false, "above"};
            return v;
        });
        std::vector<std::pair<uint32_t, uint32_t>> expected;
        for (uint32_t i = 1; i < 20000; i += 2)
            for (uint32_t j = i + 2; j < 20000 && j - i < 600; j += 2)
                if ((i + j) % 4999 == 0) expected.push_back({i, j});
        expected.push_back({1, 19999});
        std::sort(expected.begin(), expected.end());
        if (found.size() != expected.size()) std::exit(4);
        for (size_t k = 0; k < found.size(); k++)
            if (found[k].first != expected[k].first || found[k].second != expected[k].second) std::exit(5);
        for (const RowPair& p : found)
            if ((p.first == 1 && p.second == 19999) != (!p.verdict.decided && p.verdict.problem == "above")) std::exit(6);
        std::exit(0);
    };
    for (unsigned threads : {1u, 4u}) EXPECT_EXIT(run(threads), testing::ExitedWithCode(0), "") << threads;
}
