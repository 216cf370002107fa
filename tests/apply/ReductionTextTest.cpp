/*
 * Checks how parseReduction turns a line such as "{i.r1+,O.a1+} --> O.r+" into transition numbers
 * of a given net plus a token count. Accepted lines are compared by name, looked up through
 * net.transitions, so the tests do not depend on how the net numbers its transitions. Rejected
 * lines must return false and explain why. Both tests read the net from CallElementText, so the
 * labels in the tables depend on that text.
 */
#include <gtest/gtest.h>

#include "ApplyTestNets.h"
#include "PrefixChecks.h"
#include "apply/ReductionText.h"

namespace {

// set is compared element by element, so its order counts; tokens is the number inside the arrow,
// 0 for a plain -->.
struct Accepted {
    const char* line;
    std::vector<std::string> set;
    const char* delayed;
    uint32_t tokens;
};

TEST(ReductionText, MatchesLabelsWithTypePrefixAndInstance) {
    StgNet net = netOf(CallElementText);
    const Accepted cases[] = {
        {"{i.r1+,O.a1+} --> O.r+", {"i.r1+", "O.a1+"}, "O.r+", 0},
        {"i.a-/1 -1-> O.a1-", {"i.a-/1"}, "O.a1-", 1},
        {"O.r-/2 --> d.c1", {"O.r-/2"}, "d.c1", 0},
        {"{d.c2} --> O.r-/1", {"d.c2"}, "O.r-/1", 0},
        {"  {i.r1+,i.r2+}   -->  O.r+ \r", {"i.r1+", "i.r2+"}, "O.r+", 0},
    };
    for (const Accepted& c : cases) {
        SCOPED_TRACE(c.line);
        AppliedReduction r;
        std::string problem;
        ASSERT_TRUE(parseReduction(c.line, net, r, problem)) << problem;
        std::vector<std::string> set;
        for (uint32_t s : r.set) set.push_back(net.transitions[s]);
        EXPECT_EQ(set, c.set);
        EXPECT_EQ(net.transitions[r.delayed], c.delayed);
        EXPECT_EQ(r.tokens, c.tokens);
    }
}

TEST(ReductionText, RejectsWithAMessageNamingTheFault) {
    StgNet net = netOf(CallElementText);
    const std::pair<const char*, const char*> cases[] = {
        {"O.r+", "malformed reduction 'O.r+'"},
        {"{i.r1+ --> O.r+", "malformed"},
        {"{i.r1+,} --> O.r+", "malformed"},
        {"i.r1+,i.r2+ --> O.r+", "malformed"},
        {"i.r1+ -> O.r+", "malformed"},
        {"i.r1+ -x-> O.r+", "malformed"},
        {"i.r1+ --> O.r+ O.a1+", "malformed"},
        {"i.r1+ -2-> O.r+", "more than one initial token"},
        {"i.r1+ -0-> O.r+", "(-0-> is written -->)"},
        {"{} --> O.a2+", "{} --> O.a2+: the set is empty, so O.a2+ could never occur"},
        {"i.r1+ --> O.r-", "unknown transition O.r-; did you mean O.r-/1 or O.r-/2?"},  // only r-/1 and r-/2 exist
        {"O.r+ --> i.r1+", "the delayed transition i.r1+ is an input"},
        {"r1+ --> O.r+", "unknown transition r1+; did you mean i.r1+?"},    // the type prefix is part of the name
        {"O.r1+ --> O.r+", "unknown transition O.r1+; did you mean i.r1+?"},  // with the wrong type
        {"i.a-/3 --> O.r+", "unknown transition i.a-/3; did you mean i.a-/1 or i.a-/2?"},
        {"{i.r1+,i.r1+} --> O.r+", "i.r1+ appears twice"},
        {"c1 --> O.r+", "unknown transition c1; did you mean d.c1?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        // Declared afresh for each line, so a message left by an earlier line cannot satisfy the
        // search below.
        AppliedReduction r;
        std::string problem;
        EXPECT_FALSE(parseReduction(c.first, net, r, problem));
        // Only a fragment has to match, which lets most rows name the kind of error without
        // repeating the whole message.
        EXPECT_NE(problem.find(c.second), std::string::npos) << problem;
    }
    AppliedReduction r;
    std::string problem;
    // Compared whole, because a search for a fragment would not notice a suggestion added after
    // the name.
    EXPECT_FALSE(parseReduction("i.r1+ --> O.x+", net, r, problem));
    EXPECT_EQ(problem, "i.r1+ --> O.x+: unknown transition O.x+");  // no candidate, nothing added
}

}  // namespace
