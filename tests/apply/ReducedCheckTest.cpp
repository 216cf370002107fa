#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "PrefixChecks.h"
#include "apply/GRewrite.h"
#include "apply/ReducedCheck.h"

namespace {

// The net with the reductions applied through the .g text, as vexil-apply does.
struct Reduced {
    StgNet original, net;
    std::vector<uint32_t> delayed;
    CheckOutcome outcome;
    std::string line;
};

Reduced applyAndCheck(const std::string& text, const std::vector<std::string>& lines) {
    Reduced r;
    r.original = netOf(text);
    std::vector<AppliedReduction> reductions;
    for (const std::string& line : lines) {
        AppliedReduction a;
        std::string problem;
        EXPECT_TRUE(parseReduction(line, r.original, a, problem)) << problem;
        reductions.push_back(a);
        r.delayed.push_back(a.delayed);  // transitions keep their order in the rewritten text
    }
    std::vector<std::string> places;
    r.net = netOf(rewriteGText(text, r.original, reductions, places));
    OriginalStates states = exploreOriginal(r.original, DefaultMaxStates);
    r.outcome = checkReducedNet(r.original, states, r.net, r.delayed);
    r.line = describeOutcome(r.net, r.delayed, r.outcome);
    return r;
}

const std::string Cycle = ".outputs a b c\n.graph\na+ b+\nb+ c+\nc+ a-\na- b-\nb- c-\nc- a+\n.marking {<c-,a+>}\n.end\n";

TEST(ReducedCheck, ReportsANewDeadlockWithItsFiringSequence) {
    // b+ waits for c+, which comes after b+: stuck after a+.
    Reduced r = applyAndCheck(Cycle, {"O.c+ --> O.b+"});
    EXPECT_TRUE(r.outcome.safe);
    EXPECT_FALSE(r.outcome.deadlockFree);
    EXPECT_FALSE(r.outcome.passed());
    EXPECT_EQ(r.line, "safe, new deadlock after O.a+ (marked: <a+,b+>), O.b+ never occurs (state graph, 2 states)");

    // Stuck at once: the sequence is empty.
    r = applyAndCheck(Cycle, {"O.b+ --> O.a+"});
    EXPECT_EQ(r.line, "safe, new deadlock after the initial marking (marked: <c-,a+>), O.a+ never occurs "
                      "(state graph, 1 state)");

    // With the token, b+ takes it and c+ puts it back: once per round.
    r = applyAndCheck(Cycle, {"O.c+ -1-> O.b+"});
    EXPECT_TRUE(r.outcome.passed()) << r.line;
    EXPECT_EQ(r.line, "safe, no new deadlock, O.b+ occurs, never starved (state graph, 6 states)");
}

TEST(ReducedCheck, DeadlocksOfTheOriginalAreNotNew) {
    // The original ends in {p2 q1}; making b+ wait for the concurrent c+ adds no deadlock,
    // while making c+ wait for a transition that never comes back does.
    const std::string text = ".outputs a b c\n.graph\np0 a+\na+ p1\np1 b+\nb+ p2\nq0 c+\nc+ q1\n"
                             ".marking { p0 q0 }\n.end\n";
    Reduced r = applyAndCheck(text, {"O.c+ --> O.b+"});
    EXPECT_TRUE(r.outcome.passed()) << r.line;
    r = applyAndCheck(text, {"O.a+ --> O.c+"});
    EXPECT_TRUE(r.outcome.passed()) << r.line;
    r = applyAndCheck(text, {"O.b+ --> O.a+"});
    EXPECT_FALSE(r.outcome.deadlockFree);
    EXPECT_EQ(r.line, "safe, new deadlock after O.c+ (marked: p0 q1), O.a+ never occurs (state graph, 2 states)");
}

TEST(ReducedCheck, UnsafeReducedNetGivesTheUnfoldersReason) {
    // a+ a- cycles on its own and fills the new place faster than b+ empties it.
    const std::string text = ".outputs a b\n.graph\na+ a-\na- a+\nb+ b-\nb- b+\n.marking {<a-,a+> <b-,b+>}\n.end\n";
    Reduced r = applyAndCheck(text, {"O.a+ --> O.b+"});
    EXPECT_FALSE(r.outcome.safe);
    EXPECT_EQ(r.line, "the net is not safe: firing O.a+ can put a second token in place cr1");
}

// Random small safe nets and random reductions, against the explicit search.
StgNet randomNet(std::mt19937& random) {
    auto next = [&random](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    return randomSmallNet(next);
}

bool enabled(const StgNet& net, uint32_t t, const Marking& m) {
    for (uint32_t p : net.preset[t])
        if (!std::binary_search(m.begin(), m.end(), p)) return false;
    return true;
}

bool anyEnabled(const StgNet& net, const Marking& m) {
    for (uint32_t t = 0; t < net.transitions.size(); t++)
        if (enabled(net, t, m)) return true;
    return false;
}

Marking fire(const StgNet& net, uint32_t t, const Marking& m) {
    std::set<uint32_t> next(m.begin(), m.end());
    for (uint32_t p : net.preset[t]) next.erase(p);
    next.insert(net.postset[t].begin(), net.postset[t].end());
    return Marking(next.begin(), next.end());
}

TEST(ReducedCheck, NewDeadlocksAgreeWithTheStateSpace) {
    std::mt19937 random(15);
    uint32_t compared = 0, withDeadlock = 0;
    for (int i = 0; compared < 300 && i < 5000; i++) {
        StgNet original = randomNet(random);
        if (!exploreStates(original).overfilledPlaces.empty()) continue;
        // One new place from a random set S to a random t, with 0 or 1 token.
        StgNet reduced = original;
        uint32_t place = static_cast<uint32_t>(reduced.places.size());
        reduced.places.push_back("cr1");
        uint32_t t = random() % original.transitions.size();
        for (uint32_t s = 0; s < original.transitions.size(); s++)
            if (s != t && random() % 3 == 0) reduced.postset[s].push_back(place);
        reduced.preset[t].push_back(place);
        if (random() % 2) reduced.initialMarking.push_back(place);
        StateSpace states = exploreStates(reduced);
        if (!states.overfilledPlaces.empty()) continue;
        SCOPED_TRACE("net " + std::to_string(i));
        compared++;

        bool expected = false;
        for (const Marking& m : states.markings) {
            Marking projected;
            for (uint32_t p : m)
                if (p != place) projected.push_back(p);
            expected = expected || (!anyEnabled(reduced, m) && anyEnabled(original, projected));
        }
        PrefixDescription prefix;
        std::string problem;
        ASSERT_TRUE(unfold(reduced, prefix, problem)) << problem;
        NewDeadlock found;
        ASSERT_EQ(findNewDeadlock(original, reduced, prefix, found), expected);
        if (!expected) continue;
        withDeadlock++;
        // The witness is a firing sequence of the reduced net into a marking that is a new deadlock.
        Marking m = reduced.initialMarking;
        for (uint32_t step : found.sequence) {
            ASSERT_TRUE(enabled(reduced, step, m));
            m = fire(reduced, step, m);
        }
        Marking reported = found.marking;
        std::sort(reported.begin(), reported.end());
        EXPECT_EQ(m, reported);
        EXPECT_FALSE(anyEnabled(reduced, m));
        m.erase(std::remove(m.begin(), m.end(), place), m.end());
        EXPECT_TRUE(anyEnabled(original, m));
    }
    EXPECT_EQ(compared, 300u);
    EXPECT_GT(withDeadlock, 15u);
    EXPECT_LT(withDeadlock, 270u);
}

}  // namespace
