#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ConfigurationTestSupport.h"
#include "encode/PrefixSatChecker.h"

// The configuration encoding: its models over the event variables are the
// configurations of the prefix without cut-off events (whose own variables
// stay free), and at-most-one constraints implied by others are left out.

namespace {

uint32_t nonCutOffMask(const Prefix& prefix) {
    uint32_t mask = 0;
    for (uint32_t i = 0; i < prefix.eventCount(); i++)
        if (!prefix.event(i)->isCutOff()) mask |= 1u << i;
    return mask;
}

// With cut-offs ignored, every event takes part as an ordinary one.
::testing::AssertionResult modelsAreConfigurations(const LoadedPrefix& p, CutOffs cutOffs = CutOffs::Honour) {
    PrefixSatChecker checker(*p.prefix, 1, cutOffs);
    checker.build(checker.cnf().groupId(0));
    uint32_t ordinary = cutOffs == CutOffs::Honour ? nonCutOffMask(*p.prefix) : ~0u;
    return modelsAre(checker, *p.prefix, [&](uint32_t set) { return isConfiguration(*p.prefix, set & ordinary); });
}

std::string redundantNumbers(PrefixSatChecker& checker, const Prefix& prefix) {
    BitSet r;
    checker.redundantConflictConditions(r);
    std::string s;
    for (uint32_t i = 0; i < prefix.conditionCount(); i++)
        if (r.test(i)) s += (s.empty() ? "c" : " c") + std::to_string(i + 1);
    return s;
}

struct RedundancyCase {
    const char* what;
    PrefixBuilder prefix;
    const char* redundant;
};

TEST(ConfigurationEncoding, DropsImpliedAtMostOneConstraints) {
    const RedundancyCase cases[] = {
        // e1 -> c2 -> e2, and c3 a second initial condition of e2.
        {"no condition with two consumers", prefixOf(2, {{0, {1}}, {1, {2}}, {0, {2}}}), "c1 c2 c3"},
        {"equal consumer sets: the first keeps its constraint", prefixOf(2, {{0, {1, 2}}, {0, {1, 2}}}), "c2"},
        {"nested, smaller first", prefixOf(3, {{0, {1, 2}}, {0, {1, 2, 3}}}), "c1"},
        {"nested, larger first", prefixOf(3, {{0, {1, 2, 3}}, {0, {1, 2}}}), "c2"},
        {"unrelated conflicts both stay", prefixOf(4, {{0, {1, 2}}, {0, {3, 4}}}), ""},
        {"overlapping, not nested", prefixOf(3, {{0, {1, 2}}, {0, {2, 3}}}), ""},
        // Cut-off consumers do not count: {e1, e2, e3} is {e1, e2}, and {e4, e5} has one.
        {"cut-off consumers", prefixOf(5, {{0, {1, 2, 3}}, {0, {1, 2}}, {0, {4, 5}}}, {3, 5}), "c2 c3"},
        {"twelve consumers", prefixOf(12, {{0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}}), ""},
    };
    for (const RedundancyCase& c : cases) {
        LoadedPrefix p(c.prefix);
        PrefixSatChecker checker(*p.prefix, 1, CutOffs::Honour);
        EXPECT_EQ(redundantNumbers(checker, *p.prefix), c.redundant) << c.what;
        EXPECT_TRUE(modelsAreConfigurations(p)) << c.what;
    }
}

TEST(ConfigurationEncoding, EqualConsumerSetsYieldOneClause) {
    LoadedPrefix p(prefixOf(2, {{0, {1, 2}}, {0, {1, 2}}}));
    PrefixSatChecker checker(*p.prefix, 1, CutOffs::Honour);
    checker.build(checker.cnf().groupId(0));
    EXPECT_EQ(checker.cnf().solver().numClauses(), 1u);
}

// e1 on c1 makes c2 (no consumers); the cut-off e2 on c3 and c5 makes c4, which
// e3 consumes; c6 is initial without consumers.
PrefixBuilder literalsPrefix() {
    PrefixBuilder b;
    b.places({"p"}).transitions({"O.a+", "O.b+", "O.c+"});
    uint32_t a = b.event("O.a+"), bb = b.event("O.b+"), c = b.event("O.c+");
    b.initial("p", {a});
    b.condition("p", a, {});
    b.initial("p", {bb});
    b.condition("p", bb, {c});
    b.initial("p", {bb});
    b.initial("p", {});
    b.cutOff(bb, 0);
    return b;
}

TEST(ConfigurationEncoding, ProducedAndMarkedLiterals) {
    LoadedPrefix p(literalsPrefix());
    PrefixSatChecker checker(*p.prefix, 1, CutOffs::Honour);
    ClauseGroup g = checker.cnf().groupId(0);
    checker.build(g);
    Literal e1 = checker.eventLiteral(p.event(1));
    EXPECT_EQ(checker.producedLiteral(p.condition(1), g), LiteralTrue);
    EXPECT_EQ(checker.markedLiteral(p.condition(1), g), ~e1);
    EXPECT_EQ(checker.producedLiteral(p.condition(2), g), e1);
    EXPECT_EQ(checker.markedLiteral(p.condition(2), g), e1);  // no consumers: produced is marked
    EXPECT_EQ(checker.producedLiteral(p.condition(4), g), LiteralFalse);  // from a cut-off
    EXPECT_EQ(checker.markedLiteral(p.condition(4), g), LiteralFalse);
    EXPECT_EQ(checker.markedLiteral(p.condition(5), g), LiteralTrue);  // consumed by a cut-off only
    EXPECT_EQ(checker.markedLiteral(p.condition(6), g), LiteralTrue);
    // e3 follows a cut-off, so no model holds it.
    EXPECT_TRUE(modelsAreConfigurations(p));
}

TEST(ConfigurationEncoding, ModelsAreConfigurationsOnRandomOccurrenceNets) {
    std::mt19937 rng(11);
    for (int round = 0; round < 150; round++) {
        LoadedPrefix p(randomOccurrenceNet(rng, 9, true));
        EXPECT_TRUE(modelsAreConfigurations(p)) << "round " << round;
        EXPECT_TRUE(modelsAreConfigurations(p, CutOffs::Ignore)) << "round " << round << ", cut-offs ignored";
    }
}

}  // namespace
