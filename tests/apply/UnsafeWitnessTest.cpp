#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <random>

#include "MarkingGraph.h"
#include "PrefixFixture.h"
#include "apply/UnsafeWitness.h"

namespace {

// a+ a- cycles on its own and fills the new place faster than b+ empties it.
const std::string Racing = ".outputs a b\n.graph\na+ a-\na- a+\nb+ b-\nb- b+\n.marking {<a-,a+> <b-,b+>}\n.end\n";

// Firing t from m puts a second token into a place: the place, or none.
int32_t overfilled(const StgNet& net, uint32_t t, const Marking& m) {
    for (uint32_t p : net.postset[t])
        if (std::binary_search(m.begin(), m.end(), p) &&
            !std::binary_search(net.preset[t].begin(), net.preset[t].end(), p))
            return static_cast<int32_t>(p);
    return -1;
}

// The length of a shortest sequence through safe markings after which t puts a second token into place.
int32_t shortestByMarkings(const StgNet& net, uint32_t t, uint32_t place) {
    std::map<Marking, int32_t> distance{{net.initialMarking, 0}};
    std::deque<Marking> work{net.initialMarking};
    while (!work.empty()) {
        Marking m = work.front(), next;
        work.pop_front();
        for (uint32_t u = 0; u < net.transitions.size(); u++) {
            if (!fires(net, u, m, next)) continue;
            int32_t p = overfilled(net, u, m);
            if (u == t && p >= 0 && std::binary_search(net.postset[t].begin(), net.postset[t].end(), place) &&
                std::binary_search(m.begin(), m.end(), place) &&
                !std::binary_search(net.preset[t].begin(), net.preset[t].end(), place))
                return distance[m];
            if (p < 0 && distance.emplace(next, distance[m] + 1).second) work.push_back(next);
        }
    }
    return -1;
}

TEST(UnsafeWitness, TheLineGoesOnWithTheShortestSequence) {
    StgNet original = netOf(Racing), reduced = original;
    reduced.places.push_back("cr1");
    uint32_t cr1 = static_cast<uint32_t>(reduced.places.size() - 1);
    reduced.postset[0].push_back(cr1);  // a+
    reduced.preset[2].push_back(cr1);   // b+
    OriginalStates states = exploreOriginal(original, DefaultMaxStates);
    CheckOutcome outcome = checkReducedNet(original, states, reduced, {2});
    witnessUnsafe(original, states, reduced, outcome);
    EXPECT_EQ(describeOutcome(reduced, {2}, outcome),
              "the net is not safe: firing O.a+ can put a second token in place cr1 after O.a+ O.a-");

    // The same through vexil-apply, and nothing after the unfolder's reason without the original's graph.
    TempFile net(Racing);
    RunResult r = runProgram(VEXIL_APPLY_BINARY, {net.path(), "--check", "O.a+ --> O.b+", "-o", "/dev/null"});
    EXPECT_EQ(r.err, "O.a+ --> O.b+: the net is not safe: firing O.a+ can put a second token in place cr1 after O.a+ "
                     "O.a-\n");
    EXPECT_EQ(r.status, 1);
    r = runProgram(VEXIL_APPLY_BINARY, {net.path(), "--check", "--max-states", "2", "O.a+ --> O.b+", "-o", "/dev/null"});
    EXPECT_EQ(r.err, "O.a+ --> O.b+: the net is not safe: firing O.a+ can put a second token in place cr1\n");
}

// On random cyclic nets with a random new place, wherever the unfolder finds
// the reduced net unsafe: a sequence through safe markings, as short as the
// markings allow, that ends where the named firing overfills the named place.
TEST(UnsafeWitness, ShortestOnRandomNets) {
    std::mt19937 random(5);
    auto next = [&random](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    uint32_t unsafe = 0;
    for (int n = 0; n < 400; n++) {
        StgNet original = randomCyclicNet(next), reduced = original;
        addRandomPlace(reduced, next);
        OriginalStates states = exploreOriginal(original, DefaultMaxStates);
        ASSERT_EQ(states.exploration, Exploration::Complete);
        CheckOutcome outcome = checkReducedNet(original, states, reduced, {});
        if (outcome.safe) continue;
        unsafe++;
        witnessUnsafe(original, states, reduced, outcome);
        SCOPED_TRACE(outcome.unfoldProblem);
        ASSERT_TRUE(outcome.unsafeWitnessed);
        uint32_t t, place;
        ASSERT_TRUE(overflowNamed(reduced, outcome.unfoldProblem, t, place));
        Marking m = reduced.initialMarking, after;
        for (uint32_t step : outcome.unsafeSequence) {
            ASSERT_TRUE(fires(reduced, step, m, after));
            ASSERT_EQ(overfilled(reduced, step, m), -1);
            m = after;
        }
        ASSERT_TRUE(fires(reduced, t, m, after));
        EXPECT_TRUE(std::binary_search(m.begin(), m.end(), place));
        EXPECT_FALSE(std::binary_search(reduced.preset[t].begin(), reduced.preset[t].end(), place));
        EXPECT_EQ(int32_t(outcome.unsafeSequence.size()), shortestByMarkings(reduced, t, place));
    }
    EXPECT_GT(unsafe, 40u);
}

}  // namespace
