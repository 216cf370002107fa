/*
 * Compares the symbolic engine with the explicit one on random nets, on every single reduction of
 * the example nets, and on small nets made for one question each. The explicit side explores the
 * original, derives its state codes and then judges each reduced net against them. The symbolic
 * side explores the original once, and the same object then takes one reduced net after another.
 * Its effects and verdicts for a reduced net are read only after exploreReduced has returned
 * Complete. The last test sets a node limit and a state count far beyond explicit enumeration.
 */
#include <gtest/gtest.h>

#include <random>

#include "ApplyTestNets.h"
#include "MarkingGraph.h"
#include "PrefixChecks.h"
#include "PrefixFixture.h"
#include "apply/Effects.h"
#include "apply/GRewrite.h"
#include "apply/StateCheck.h"
#include "apply/SymbolicStates.h"

namespace {

void expectSame(const NetEffects& seen, const NetEffects& expected) {
    EXPECT_EQ(seen.states, expected.states);
    EXPECT_EQ(seen.conflictCodes, expected.conflictCodes);
    EXPECT_EQ(seen.concurrentPairs, expected.concurrentPairs);
}

// The explicit engine's view of one reduced net, reduced numbered as the original.
struct Explicit {
    // Unless this is Complete, the other fields keep their defaults and say nothing about the net.
    Exploration exploration;
    NetEffects effects;
    bool deadlock = false, starved = false;
};

// exploreReduced fills after, from which the effects and both verdicts are then derived. The
// witnesses in dead and s are dropped, since only the verdicts are compared.
Explicit explicitOf(const StgNet& original, const NetStates& states, const StateCodes& codes, const Signals& signals,
                    const StgNet& reduced, uint32_t delayed) {
    Explicit e;
    ReducedStates after;
    e.exploration = exploreReduced(original, states, reduced, 1000000, after);
    if (e.exploration != Exploration::Complete) return e;
    e.effects = effectsOf(after, codes, signals);
    uint32_t dead;
    e.deadlock = firstNewDeadlock(states, after, dead);
    Starvation s;
    e.starved = findStarvation(states, after, delayed, s);
    return e;
}

// Compares the symbolic figures and check of one reduced net with the explicit ones.
void expectAgree(SymbolicStates& symbolic, const Explicit& e, const StgNet& reduced, uint32_t delayed) {
    // A failed ASSERT leaves only this function, so the calling test goes on with its next net.
    // Both engines must also agree on why an exploration stopped, such as Unsafe.
    ASSERT_EQ(symbolic.exploreReduced(reduced), e.exploration);
    if (e.exploration != Exploration::Complete) return;
    expectSame(symbolic.reducedEffects(), e.effects);
    // Left unset on purpose of the call: they are read only once checkReduced has returned true.
    bool deadlock, starved;
    ASSERT_TRUE(symbolic.checkReduced({delayed}, deadlock, starved));
    EXPECT_EQ(deadlock, e.deadlock);
    EXPECT_EQ(starved, e.starved);
}

TEST(SymbolicStates, AgreeWithTheExplicitGraphsOfRandomConsistentStgs) {
    std::mt19937 random(7);
    auto next = [&random](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    uint32_t compared = 0, unsafe = 0, deadlocks = 0, starving = 0, conflicts = 0;
    for (int i = 0; compared < 300 && i < 20000; i++) {
        CyclicStg g = randomCyclicStg(next);
        if (!exploreStates(g.net).overfilledPlaces.empty()) continue;
        SCOPED_TRACE("net " + std::to_string(i));
        NetStates states;
        ASSERT_EQ(exploreNet(g.net, 100000, states), Exploration::Complete);
        Signals signals = signalsOf(g.net);
        StateCodes codes;
        std::string signal;
        ASSERT_TRUE(stateCodes(states.graph, signals, codes, signal)) << signal;
        SymbolicStates symbolic(g.net, signals, 100000);
        ASSERT_EQ(symbolic.explore(), Exploration::Complete);
        ASSERT_TRUE(symbolic.consistent(signal)) << signal;
        NetEffects before = effectsOf(states, codes, signals);
        expectSame(symbolic.originalEffects(), before);
        // Adds one for each net with a conflict, not the number of its conflicts.
        conflicts += before.conflictCodes > 0;
        // A few new places from random sets to random transitions, some overflowing; each on its own.
        for (int k = 0; k < 3; k++) {
            // Starts again from the original net, so places do not pile up. The symbolic object is
            // kept instead, which also tests that one reduction leaves nothing behind that changes
            // the next result.
            StgNet reduced = g.net;
            uint32_t t = addRandomPlace(reduced, next);
            Explicit e = explicitOf(g.net, states, codes, signals, reduced, t);
            expectAgree(symbolic, e, reduced, t);
            unsafe += e.exploration == Exploration::Unsafe;
            deadlocks += e.deadlock;
            // A net that deadlocks is left out here, so that the minimum below is met by
            // starvation in nets without a new deadlock.
            starving += e.starved && !e.deadlock;
        }
        compared++;
    }
    EXPECT_EQ(compared, 300u);
    // The sample must hold each outcome the symbolic engine could get wrong.
    EXPECT_GT(conflicts, 30u);
    EXPECT_GT(unsafe, 30u);
    EXPECT_GT(deadlocks, 10u);
    EXPECT_GT(starving, 10u) << unsafe << " " << deadlocks << " " << starving;
}

TEST(SymbolicStates, AgreeOnEveryReductionOfTheShippedExamples) {
    for (const char* name : {"call", "celement", "choice", "handshake", "pipeline", "sequencer"}) {
        SCOPED_TRACE(name);
        std::string text = readFile(std::string(VEXIL_SOURCE_DIR) + "/examples/" + name + ".g");
        StgNet net = netOf(text);
        NetStates states;
        ASSERT_EQ(exploreNet(net, 100000, states), Exploration::Complete);
        Signals signals = signalsOf(net);
        StateCodes codes;
        std::string signal;
        ASSERT_TRUE(stateCodes(states.graph, signals, codes, signal)) << signal;
        SymbolicStates symbolic(net, signals, 100000);
        ASSERT_EQ(symbolic.explore(), Exploration::Complete);
        ASSERT_TRUE(symbolic.consistent(signal));
        expectSame(symbolic.originalEffects(), effectsOf(states, codes, signals));
        for (uint32_t from = 0; from < net.transitions.size(); from++)
            for (uint32_t to = 0; to < net.transitions.size(); to++) {
                // No transition is made to wait for itself. Those whose names begin with i, such
                // as i.r+, are not delayed, but they still serve as the source.
                if (from == to || net.transitions[to][0] == 'i') continue;
                AppliedReduction r;
                r.set = {from};
                r.delayed = to;
                // Alternates between an empty and a marked new place: from 0 to 1 gives one token,
                // from 0 to 2 gives none.
                r.tokens = (from + to) % 2;
                std::vector<std::string> places;
                // The net is read back from text, and to is then used as an index into it, so the
                // numbering must match that of net.
                StgNet reduced = netOf(rewriteGText(text, net, {r}, places));
                SCOPED_TRACE(net.transitions[from] + " to " + net.transitions[to]);
                expectAgree(symbolic, explicitOf(net, states, codes, signals, reduced, to), reduced, to);
            }
    }
}

TEST(SymbolicStates, StarvationWhileAnInputToggles) {
    StgNet net = netOf(ChooserText);
    Signals signals = signalsOf(net);
    SymbolicStates symbolic(net, signals, 100000);
    ASSERT_EQ(symbolic.explore(), Exploration::Complete);
    const std::pair<const char*, bool> cases[] = {{"O.x- --> O.a-", true}, {"i.r+ --> O.a+", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        AppliedReduction r;
        std::string problem;
        ASSERT_TRUE(parseReduction(c.first, net, r, problem)) << problem;
        std::vector<std::string> places;
        // The rewritten net is a temporary that is gone after this statement, so checkReduced must
        // work from what the engine has kept.
        ASSERT_EQ(symbolic.exploreReduced(netOf(rewriteGText(ChooserText, net, {r}, places))), Exploration::Complete);
        bool deadlock, starved;
        ASSERT_TRUE(symbolic.checkReduced({r.delayed}, deadlock, starved));
        // Neither case has a new deadlock, so the starvation verdict cannot simply follow from the
        // net coming to a stop.
        EXPECT_FALSE(deadlock);
        EXPECT_EQ(starved, c.second);
    }
}

// The signal named is the one the state graph names, so that --effects says
// the same with and without --max-states.
TEST(SymbolicStates, InconsistentSignalIsNamed) {
    const char* const cases[] = {
        // a rises twice in a row.
        ".outputs a b\n.graph\na+ b+\nb+ a+/2\na+/2 b-\nb- a+\n.marking {<b-,a+>}\n.end\n",
        // Two ways to the same marking, one through b+ and one not.
        ".outputs a b\n.graph\np0 a+ b+\na+ p1\nb+ p1\np1 a-\na- p0\n.marking {p0}\n.end\n",
        // b+ flips b in a loop before the dummy shows that a differs at p1.
        ".outputs a b\n.dummy d\n.graph\np0 a+\na+ p1\np0 b+\nb+ p0\np0 d\nd p1\n.marking {p0}\n.end\n",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        StgNet net = netOf(text);
        Signals signals = signalsOf(net);
        NetStates states;
        // An inconsistent signal does not stop the exploration in either engine; it shows only
        // when the codes are worked out afterwards.
        ASSERT_EQ(exploreNet(net, 100, states), Exploration::Complete);
        StateCodes codes;
        std::string named;
        ASSERT_FALSE(stateCodes(states.graph, signals, codes, named));
        SymbolicStates symbolic(net, signals, 100000);
        ASSERT_EQ(symbolic.explore(), Exploration::Complete);
        std::string signal;
        EXPECT_FALSE(symbolic.consistent(signal));
        EXPECT_EQ(signal, named);
    }
}

// Independent handshakes: the reachable set needs a few nodes per handshake.
TEST(SymbolicStates, NodeLimitStopsTheExplorationAndANewEngineStartsAfresh) {
    // Builds 20 separate rings r+ a+ r- a-, each with one token that starts between a- and r+. A
    // ring is in one of four states whatever the others do, so the states multiply while the
    // description stays small.
    std::string text = ".outputs";
    for (int i = 0; i < 20; i++) text += " r" + std::to_string(i) + " a" + std::to_string(i);
    text += "\n.graph\n";
    for (int i = 0; i < 20; i++) {
        std::string r = "r" + std::to_string(i), a = "a" + std::to_string(i);
        text += r + "+ " + a + "+\n" + a + "+ " + r + "-\n" + r + "- " + a + "-\n" + a + "- " + r + "+\n";
    }
    text += ".marking {";
    for (int i = 0; i < 20; i++) text += " <a" + std::to_string(i) + "-,r" + std::to_string(i) + "+>";
    StgNet net = netOf(text + " }\n.end\n");
    Signals signals = signalsOf(net);
    {
        // The same net is used for both engines, so the limit of 300 nodes alone makes this one
        // give up.
        SymbolicStates small(net, signals, 300);
        EXPECT_EQ(small.explore(), Exploration::TooLarge);
    }
    SymbolicStates enough(net, signals, 1000000);
    ASSERT_EQ(enough.explore(), Exploration::Complete);
    // 20 rings of four states give 4^20 = 2^40, about 1.1 million million. The cast comes first
    // because shifting a 32-bit 1 by 40 would be undefined.
    EXPECT_EQ(enough.originalEffects().states, uint64_t(1) << 40);  // four states each
}

}  // namespace
