#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <random>
#include <set>

#include "MarkingGraph.h"
#include "PrefixChecks.h"
#include "PrefixFixture.h"
#include "apply/Effects.h"
#include "apply/GRewrite.h"
#include "apply/SymbolicStates.h"

// The two rules of counting states and codes in conflict, against a token
// game of their own over random STGs with dummies.

namespace {

// A random consistent STG whose cycles pass through dummies: after some
// transitions a dummy (or a choice of two) moves the token on, so that
// dummies are enabled beside signals of other cycles and before signals of
// their own.
StgNet randomStgWithDummies(const std::function<uint32_t(uint32_t)>& next) {
    StgNet net = randomCyclicStg(next).net;
    const uint32_t signalTransitions = static_cast<uint32_t>(net.transitions.size());
    uint32_t dummies = 0;
    for (uint32_t t = 0; t < signalTransitions; t++) {
        if (next(3) != 0) continue;
        uint32_t p = static_cast<uint32_t>(net.places.size());
        net.places.push_back("w" + std::to_string(p));
        std::vector<uint32_t> after = net.postset[t];
        net.postset[t] = {p};
        for (uint32_t k = 0, copies = next(4) == 0 ? 2 : 1; k < copies; k++) {
            net.transitions.push_back("d.d" + std::to_string(dummies++));
            net.preset.push_back({p});
            net.postset.push_back(after);
        }
    }
    return net;
}

struct Reference {
    NetEffects every, stable;
};

// Both rules' figures of a consistent net by its markings.
Reference referenceOf(const StgNet& net) { return {markingFigures(net), markingFigures(net, CountRule::Stable)}; }

void expectSame(const NetEffects& seen, const NetEffects& expected, const char* what) {
    EXPECT_EQ(seen.states, expected.states) << what;
    EXPECT_EQ(seen.conflictCodes, expected.conflictCodes) << what;
    EXPECT_EQ(seen.concurrentPairs, expected.concurrentPairs) << what;
}

TEST(CountRule, BothRulesAgreeWithATokenGameOnRandomStgsWithDummies) {
    std::mt19937 random(31);
    auto next = [&random](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    uint32_t compared = 0, fewerStates = 0, fewerCodes = 0, reducedDiffer = 0, delayedDummies = 0;
    for (int i = 0; compared < 300 && i < 20000; i++) {
        StgNet net = randomStgWithDummies(next);
        if (!exploreStates(net).overfilledPlaces.empty()) continue;
        StgNet reduced = net;
        uint32_t delayed = addRandomPlace(reduced, next);
        if (!exploreStates(reduced).overfilledPlaces.empty()) continue;
        SCOPED_TRACE("net " + std::to_string(i));
        NetStates states;
        ASSERT_EQ(exploreNet(net, 100000, states), Exploration::Complete);
        Signals signals = signalsOf(net);
        StateCodes codes;
        std::string signal;
        ASSERT_TRUE(stateCodes(states.graph, signals, codes, signal)) << signal;
        ReducedStates after;
        ASSERT_EQ(exploreReduced(net, states, reduced, 100000, after), Exploration::Complete);
        const Reference before = referenceOf(net), afterward = referenceOf(reduced);

        expectSame(effectsOf(states, codes, signals), before.every, "every, original");
        expectSame(effectsOf(states, codes, signals, CountRule::Stable), before.stable, "stable, original");
        expectSame(effectsOf(after, codes, signals), afterward.every, "every, reduced");
        expectSame(effectsOf(after, codes, signals, CountRule::Stable), afterward.stable, "stable, reduced");

        SymbolicStates symbolic(net, signals, 100000);
        ASSERT_EQ(symbolic.explore(), Exploration::Complete);
        ASSERT_TRUE(symbolic.consistent(signal)) << signal;
        expectSame(symbolic.originalEffects(CountRule::Stable), before.stable, "stable, original on BDDs");
        expectSame(symbolic.originalEffects(), before.every, "every, original on BDDs");
        ASSERT_EQ(symbolic.exploreReduced(reduced), Exploration::Complete);
        expectSame(symbolic.reducedEffects(CountRule::Stable), afterward.stable, "stable, reduced on BDDs");
        expectSame(symbolic.reducedEffects(), afterward.every, "every, reduced on BDDs");

        compared++;
        fewerStates += before.stable.states < before.every.states;
        fewerCodes += before.stable.conflictCodes < before.every.conflictCodes;
        reducedDiffer += afterward.stable.conflictCodes != afterward.every.conflictCodes;
        delayedDummies += net.transitions[delayed][0] == 'd';
    }
    EXPECT_EQ(compared, 300u);
    // The sample must tell the rules apart, before and after, and delay dummies. (The stable states are
    // some of the states, so their codes in conflict are never more.)
    EXPECT_GT(fewerStates, 200u);
    EXPECT_GT(fewerCodes, 30u);
    EXPECT_GT(reducedDiffer, 30u);
    EXPECT_GT(delayedDummies, 30u);
}

TEST(CountRule, CallElementCountsFifteenStatesAndNoConflictWithoutTheMarkingsBetweenDummies) {
    const std::string text = readFile(std::string(VEXIL_SOURCE_DIR) + "/examples/call.g");
    StgNet net = netOf(text);
    NetStates states;
    ASSERT_EQ(exploreNet(net, 1000, states), Exploration::Complete);
    Signals signals = signalsOf(net);
    StateCodes codes;
    std::string signal;
    ASSERT_TRUE(stateCodes(states.graph, signals, codes, signal));
    // After r1+ the dummy c1 is enabled and no output: r1's code then also has r+ enabled after c1.
    NetEffects every = effectsOf(states, codes, signals), stable = effectsOf(states, codes, signals, CountRule::Stable);
    EXPECT_EQ(every.states, 17);
    EXPECT_EQ(every.conflictCodes, 2);
    EXPECT_EQ(stable.states, 15);
    EXPECT_EQ(stable.conflictCodes, 0);
    EXPECT_EQ(stable.concurrentPairs, every.concurrentPairs);
}

}  // namespace
