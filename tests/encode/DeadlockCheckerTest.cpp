#include <gtest/gtest.h>

#include <random>
#include <string>

#include "ConfigurationTestSupport.h"
#include "encode/DeadlockChecker.h"

// Over a prefix without cut-offs, or with them ignored, the deadlock checker's
// models, read over the event variables, are exactly the maximal configurations.

namespace {

std::string redundantEvents(DeadlockChecker& checker, const Prefix& prefix) {
    BitSet r;
    checker.redundantDeadlockEvents(r);
    std::string s;
    for (uint32_t i = 0; i < prefix.eventCount(); i++)
        if (r.test(i)) s += (s.empty() ? "e" : " e") + std::to_string(i + 1);
    return s;
}

struct DeadlockCase {
    const char* what;
    PrefixBuilder prefix;
    const char* redundant;
};

TEST(DeadlockChecker, ModelsAreMaximalConfigurations) {
    const DeadlockCase cases[] = {
        {"one event on an initial condition", prefixOf(1, {{0, {1}}}), ""},
        {"two events on one initial condition", prefixOf(2, {{0, {1, 2}}}), "e2"},
        {"preset of e2 contains that of e1", prefixOf(2, {{0, {1, 2}}, {0, {2}}}), "e2"},
        {"preset of e1 contains that of e2", prefixOf(2, {{0, {1, 2}}, {0, {1}}}), "e1"},
        {"equal presets of two conditions", prefixOf(3, {{0, {1, 2, 3}}, {0, {1, 2}}}), "e1 e2"},
        {"preset of an initial and a produced condition", prefixOf(2, {{0, {1}}, {0, {2}}, {1, {2}}}), ""},
        {"a join after a choice", prefixOf(3, {{0, {1, 2}}, {1, {3}}, {0, {3}}}), "e2"},
        // After e4 alone, e2 is enabled and e1 is not: overlapping presets imply nothing.
        {"overlapping presets", prefixOf(4, {{0, {1, 2}}, {3, {1}}, {0, {2}}, {0, {3, 4}}}), "e4"},
    };
    for (const DeadlockCase& c : cases) {
        LoadedPrefix p(c.prefix);
        DeadlockChecker checker(*p.prefix, 1, CutOffs::Honour);
        checker.build(checker.cnf().groupId(0));
        EXPECT_EQ(redundantEvents(checker, *p.prefix), c.redundant) << c.what;
        EXPECT_TRUE(modelsAre(checker, *p.prefix, [&](uint32_t set) { return isMaximalConfiguration(*p.prefix, set); }))
            << c.what;
    }
}

TEST(DeadlockChecker, OneEventIsForcedTrue) {
    LoadedPrefix p(prefixOf(1, {{0, {1}}, {1, {}}}));
    DeadlockChecker checker(*p.prefix, 1, CutOffs::Honour);
    checker.build(checker.cnf().groupId(0));
    EXPECT_EQ(checker.cnf().solver().numClauses(), 2u);  // the clause e from each half of the encoding
    ASSERT_TRUE(checker.cnf().solve());
    EXPECT_EQ(checker.cnf().valueOf(checker.eventLiteral(p.event(1))), 1);
}

// e2 on c2 (initial) and c3 (produced by e1), the only consumer of both.
TEST(DeadlockChecker, MarkedLiteralsOfANestedPreset) {
    LoadedPrefix p(prefixOf(2, {{0, {1}}, {0, {2}}, {1, {2}}}));
    DeadlockChecker checker(*p.prefix, 1, CutOffs::Honour);
    ClauseGroup g = checker.cnf().groupId(0);
    checker.build(g);
    Literal e1 = checker.eventLiteral(p.event(1)), e2 = checker.eventLiteral(p.event(2));
    EXPECT_EQ(checker.markedLiteral(p.condition(2), g), ~e2);
    Literal m = checker.markedLiteral(p.condition(3), g);
    EXPECT_FALSE(m.isConstant());
    EXPECT_FALSE(m.sameVariable(e1) || m.sameVariable(e2));  // a gate: e1 and not e2
}

// With cut-offs ignored, as the deadlock filter asks, a prefix with cut-offs
// is read as if it had none.
TEST(DeadlockChecker, ModelsAreMaximalConfigurationsOnRandomOccurrenceNets) {
    std::mt19937 rng(29);
    for (int round = 0; round < 150; round++) {
        bool cutOffs = round % 2 == 1;
        LoadedPrefix p(randomOccurrenceNet(rng, 9, cutOffs));
        DeadlockChecker checker(*p.prefix, 1, cutOffs ? CutOffs::Ignore : CutOffs::Honour);
        checker.build(checker.cnf().groupId(0));
        EXPECT_TRUE(modelsAre(checker, *p.prefix, [&](uint32_t set) { return isMaximalConfiguration(*p.prefix, set); }))
            << "round " << round;
    }
}

}  // namespace
