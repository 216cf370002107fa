/*
 * Tests the deadlock and starvation verdicts for reduced nets in three ways: exact report lines
 * for a fixed net, a brute-force comparison over marking graphs, and a comparison of the BDD
 * engine with the state graph. The random tests add one or two places to a copy of a net and pass
 * both nets to checkReducedNet, with the original's exploration from exploreOriginal. Witnesses
 * are replayed from the initial marking, so a right verdict with a wrong sequence still fails. The
 * seeds are fixed, and counters at the end of each random test demand enough nets of each
 * interesting kind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <random>

#include "ApplyTestNets.h"
#include "MarkingGraph.h"
#include "PrefixChecks.h"
#include "apply/GRewrite.h"
#include "apply/ReducedCheck.h"
#include "apply/SymbolicCheck.h"

namespace {

// The check of one reduced net, as vexil-apply runs it.
struct Checked {
    StgNet original, net;
    std::vector<uint32_t> delayed;
    CheckOutcome outcome;
    std::string line;
};

// Parses each line against the original net, applies all reductions in one rewrite of the text,
// and checks the net read back from it. A small maxStates forces the outcomes that do without the
// full state graph.
Checked check(const std::string& text, const std::vector<std::string>& lines, uint64_t maxStates = DefaultMaxStates) {
    Checked c;
    c.original = netOf(text);
    std::vector<AppliedReduction> reductions;
    for (const std::string& line : lines) {
        AppliedReduction a;
        std::string problem;
        // EXPECT, because the ASSERT macros return without a value and so cannot be used in a
        // function that returns one.
        EXPECT_TRUE(parseReduction(line, c.original, a, problem)) << problem;
        reductions.push_back(a);
        // This index comes from the original net but is used below with the rewritten one, so the
        // rewrite must keep the numbering of the transitions.
        c.delayed.push_back(a.delayed);
    }
    std::vector<std::string> places;
    c.net = netOf(rewriteGText(text, c.original, reductions, places));
    c.outcome = checkReducedNet(c.original, exploreOriginal(c.original, maxStates), c.net, c.delayed);
    c.line = describeOutcome(c.net, c.delayed, c.outcome);
    return c;
}

TEST(Starvation, TheDelayedTransitionStarvesWhileAnInputGoesOnForEver) {
    // Each expected line gives the firings that lead to starvation and, in brackets, the cycle
    // that can then repeat. In the first case d can fall and rise for ever after y+, so the net is
    // not dead although a- waits in vain.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        // The y branch leaves a- waiting for an x- that cannot come.
        {{"O.x- --> O.a-"},
         "safe, no new deadlock, O.a- occurs, O.a- starves after i.d+ i.r+ O.y+ (then i.d- i.d+ for ever) "
         "(state graph, 20 states)"},
        // The same for a+; with r+ instead, a+ always gets its token.
        {{"O.x- --> O.a+"},
         "safe, no new deadlock, O.a+ occurs, O.a+ starves after i.d+ i.r+ O.y+ (then i.d- i.d+ for ever) "
         "(state graph, 16 states)"},
        {{"i.r+ --> O.a+"}, "safe, no new deadlock, O.a+ occurs, never starved (state graph, 14 states)"},
        // a- waits for whichever branch was taken.
        {{"i.r+ --> O.a+", "{O.x-,O.y-} --> O.a-"},
         "safe, no new deadlock, O.a+ occurs, O.a- occurs, never starved (state graph, 14 states)"},
    };
    for (const auto& c : cases) {
        Checked r = check(ChooserText, c.first);
        EXPECT_EQ(r.line, c.second);
        // All four nets are safe, free of new deadlocks and still fire the delayed transitions, so
        // starvation alone decides whether they pass.
        EXPECT_EQ(r.outcome.passed(), r.outcome.starved.empty());
    }
}

TEST(Starvation, AboveTheStateLimitDeadlocksAreLookedForOnThePrefixAndTheCheckDoesNotPass) {
    Checked r = check(ChooserText, {"i.r+ --> O.a+"}, 5);
    EXPECT_FALSE(r.outcome.byStates);
    EXPECT_FALSE(r.outcome.passed());
    EXPECT_EQ(r.line, "safe, no new deadlock, O.a+ occurs, starvation not checked (the state graph has more than 5 "
                      "states; deadlocks on the prefix)");
    // The original fits, the reduced net does not.
    Checked x = check(ChooserText, {"O.x- --> O.a-"}, 12);
    // The first case of the test above has 20 states with this reduction, so a limit of 12 stops
    // it. The deadlock question is still answered.
    EXPECT_FALSE(x.outcome.byStates);
    EXPECT_TRUE(x.outcome.deadlockFree);
}

TEST(Starvation, DeadlocksAndStarvationAgreeWithTheStateSpaceWithShortestWitnesses) {
    std::mt19937 random(19);
    // The sequence of mt19937 is fixed by the standard while that of the library's distributions
    // is not, so the remainder gives the same numbers everywhere. n must not be zero.
    auto next = [&random](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    uint32_t compared = 0, starved = 0, deadlocked = 0, dyingStarved = 0;
    // Skipped nets use up a try but are not counted. The second bound ends the loop if too few
    // nets qualify, and the check of compared after it then fails.
    for (int i = 0; compared < 600 && i < 10000; i++) {
        StgNet original = i % 2 ? randomSmallNet(next) : randomCyclicNet(next);
        if (!exploreStates(original).overfilledPlaces.empty()) continue;
        StgNet reduced = original;
        // Taken before the place is added, so it is the index that the new place will get.
        const uint32_t place = static_cast<uint32_t>(original.places.size());
        uint32_t t = addRandomPlace(reduced, next);
        if (!exploreStates(reduced).overfilledPlaces.empty()) continue;
        SCOPED_TRACE("net " + std::to_string(i));
        compared++;

        Graph before = graphOf(original), after = graphOf(reduced);
        std::set<Marking> couldFire = canFire(before, t), canStillFire = canFire(after, t);
        uint32_t shortestDeadlock = UINT32_MAX, shortestStarving = UINT32_MAX;
        for (const auto& m : after.edges) {
            // A new place can only hold firings back, so a marking reached in the reduced net is
            // also reached in the original once that place is left out. The at() below depends on
            // this.
            Marking projected = without(m.first, place);
            if (m.second.empty() && !before.edges.at(projected).empty())
                shortestDeadlock = std::min(shortestDeadlock, after.distance.at(m.first));
            if (!canStillFire.count(m.first) && couldFire.count(projected))
                shortestStarving = std::min(shortestStarving, after.distance.at(m.first));
        }
        CheckOutcome o = checkReducedNet(original, exploreOriginal(original, DefaultMaxStates), reduced, {t});
        ASSERT_TRUE(o.safe);
        ASSERT_TRUE(o.byStates);
        EXPECT_EQ(o.stateCount, after.edges.size());

        ASSERT_EQ(o.deadlockFree, shortestDeadlock == UINT32_MAX);
        if (!o.deadlockFree) {
            deadlocked++;
            // Only the length is compared, since several sequences can be equally short.
            EXPECT_EQ(o.deadlock.sequence.size(), shortestDeadlock);
            Marking m = run(reduced, reduced.initialMarking, o.deadlock.sequence);
            EXPECT_EQ(m, o.deadlock.marking);
            EXPECT_TRUE(after.edges.at(m).empty());
        }

        // A transition that never fires is reported as such, not as starved.
        bool vanished = canStillFire.empty();
        ASSERT_EQ(o.vanished.size(), vanished ? 1u : 0u);
        // If t never fires in the reduced net, the initial marking itself may have counted as
        // starving above, at distance 0. Such a t belongs in vanished and must not be listed
        // twice.
        ASSERT_EQ(o.starved.size(), !vanished && shortestStarving != UINT32_MAX ? 1u : 0u);
        if (o.starved.empty()) continue;
        starved++;
        const Starvation& s = o.starved[0];
        EXPECT_EQ(s.transition, t);
        EXPECT_EQ(s.sequence.size(), shortestStarving);
        Marking m = run(reduced, reduced.initialMarking, s.sequence);
        EXPECT_FALSE(canStillFire.count(m));
        EXPECT_TRUE(couldFire.count(without(m, place)));
        m = run(reduced, m, s.lead);
        if (s.cycle.empty()) {
            // No cycle can be reached: take away dead ends until nothing is left.
            dyingStarved++;
            EXPECT_TRUE(s.lead.empty());
            // Collects all markings reachable from m. The insert stands before the || so that it
            // runs even when grew is already true.
            std::set<Marking> left{m};
            for (bool grew = true; grew;) {
                grew = false;
                for (const Marking& k : std::set<Marking>(left))
                    for (const auto& e : after.edges.at(k)) grew = left.insert(e.second).second || grew;
            }
            // In a chain of three markings the last has no successor and goes first, then the
            // second, then m. Markings on a cycle keep each other in the set, so an empty set
            // proves that every run from m ends.
            for (bool shrank = true; shrank;) {
                shrank = false;
                // Goes over a copy, because erasing the current element of left would invalidate
                // the loop's iterator.
                for (const Marking& k : std::set<Marking>(left)) {
                    bool hasNext = false;
                    for (const auto& e : after.edges.at(k)) hasNext = hasNext || left.count(e.second);
                    if (!hasNext) shrank = left.erase(k) > 0;
                }
            }
            EXPECT_TRUE(left.empty());
            continue;
        }
        // The cycle comes back to where it started and never fires t.
        EXPECT_EQ(run(reduced, m, s.cycle), m);
        EXPECT_EQ(std::count(s.lead.begin(), s.lead.end(), t) + std::count(s.cycle.begin(), s.cycle.end(), t), 0);
    }
    EXPECT_EQ(compared, 600u);
    // The sample must show every kind of outcome.
    EXPECT_GT(deadlocked, 10u);
    EXPECT_GT(starved, 10u);
    EXPECT_GT(dyingStarved, 3u);
    // The difference counts the starvations with a cycle, so both forms of witness are exercised.
    EXPECT_GT(starved - dyingStarved, 10u);
}

// Above the explicit limit the BDDs decide: the same verdicts as the state
// graph, witnesses as short, and each one replayed by the token game.
TEST(Starvation, BddsGiveTheVerdictsAndTheWitnessLengthsOfTheStateGraph) {
    std::mt19937 random(23);
    auto next = [&random](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    uint32_t compared = 0, deadlocked = 0, starved = 0, cycles = 0, twoPlaces = 0;
    for (int i = 0; compared < 300 && i < 10000; i++) {
        StgNet original =
            i % 3 == 0 ? randomSmallNet(next) : i % 3 == 1 ? randomCyclicNet(next) : randomCyclicStg(next).net;
        // At least two states are needed, so that the limit of 1 given to exploreOriginal below is
        // exceeded and the BDDs have to decide.
        if (!exploreStates(original).overfilledPlaces.empty() || graphOf(original).edges.size() < 2) continue;
        StgNet reduced = original;
        std::vector<uint32_t> delayed{addRandomPlace(reduced, next)};
        if (next(3) == 0) {  // a second reduction
            uint32_t t = addRandomPlace(reduced, next);
            reduced.places.back() = "cr2";
            // Both places may delay the same transition; it is then listed once, and the net does
            // not count towards twoPlaces.
            if (t != delayed[0]) delayed.push_back(t);
        }
        if (!exploreStates(reduced).overfilledPlaces.empty()) continue;
        SCOPED_TRACE("net " + std::to_string(i));
        CheckOutcome e = checkReducedNet(original, exploreOriginal(original, DefaultMaxStates), reduced, delayed);
        OriginalStates above = exploreOriginal(original, 1);
        SymbolicCheck bdds(original, 100000, 2);
        // A plain pointer to a local: bdds has to outlive the check that uses above.
        above.bdds = &bdds;
        CheckOutcome b = checkReducedNet(original, above, reduced, delayed);
        ASSERT_TRUE(e.safe && b.safe);
        ASSERT_TRUE(e.byStates && !e.byBdds);
        // byStates holds for both engines, as both cover the whole state space; byBdds tells them
        // apart.
        ASSERT_TRUE(b.byStates && b.byBdds);
        compared++;
        twoPlaces += delayed.size() > 1;

        EXPECT_EQ(b.bddStates, e.stateCount);
        EXPECT_EQ(b.vanished, e.vanished);
        Graph before = graphOf(original), after = graphOf(reduced);
        // Drops every place the original lacks, whether one or two were added. They were appended,
        // so their indices start at original.places.size(), and the rest stays sorted.
        auto projected = [&](Marking m) {
            m.erase(std::remove_if(m.begin(), m.end(), [&](uint32_t p) { return p >= original.places.size(); }),
                    m.end());
            return m;
        };
        ASSERT_EQ(b.deadlockFree, e.deadlockFree);
        if (!b.deadlockFree) {
            deadlocked++;
            EXPECT_EQ(b.deadlock.sequence.size(), e.deadlock.sequence.size());
            Marking m = run(reduced, reduced.initialMarking, b.deadlock.sequence);
            EXPECT_EQ(m, b.deadlock.marking);
            EXPECT_TRUE(after.edges.at(m).empty());
            EXPECT_FALSE(before.edges.at(projected(m)).empty());
        }
        ASSERT_EQ(b.starved.size(), e.starved.size());
        for (size_t k = 0; k < b.starved.size(); k++) {
            const Starvation &s = b.starved[k], &x = e.starved[k];
            starved++;
            ASSERT_EQ(s.transition, x.transition);
            EXPECT_EQ(s.sequence.size(), x.sequence.size());
            Marking m = run(reduced, reduced.initialMarking, s.sequence);
            EXPECT_FALSE(canFire(after, s.transition).count(m));
            EXPECT_TRUE(canFire(before, s.transition).count(projected(m)));
            // Into a cycle exactly when the state graph finds one; from a state on a cycle, one as short.
            ASSERT_EQ(s.cycle.empty(), x.cycle.empty());
            // With a lead in the state graph's witness the lengths are not compared; the replay
            // below is then the test of the lead and cycle.
            if (x.lead.empty() && !x.cycle.empty()) {
                EXPECT_TRUE(s.lead.empty());
                EXPECT_EQ(s.cycle.size(), x.cycle.size());
            }
            if (s.cycle.empty()) continue;
            cycles++;
            m = run(reduced, m, s.lead);
            EXPECT_EQ(run(reduced, m, s.cycle), m);
            EXPECT_EQ(std::count(s.lead.begin(), s.lead.end(), s.transition) +
                          std::count(s.cycle.begin(), s.cycle.end(), s.transition),
                      0);
        }
    }
    EXPECT_EQ(compared, 300u);
    EXPECT_GT(deadlocked, 10u);
    EXPECT_GT(starved, 10u);
    EXPECT_GT(cycles, 10u);
    EXPECT_GT(twoPlaces, 30u);
}

}  // namespace
