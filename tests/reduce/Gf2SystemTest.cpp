/*
 * Runs a table of small linear systems over GF(2) through Gf2System, feeding each row's equations
 * in order into a fresh system, then comparing its contradiction flag and rank with the expected
 * values. The hand-written rows cover empty, repeated and dependent equations, while generated
 * cycles give larger systems.
 */
#include <gtest/gtest.h>

#include <vector>

#include "reduce/Gf2System.h"

namespace {

struct Equation {
    // Zero-based indices below the case's unknown count; they may be unsorted, and an index listed
    // twice cancels, so {1, 1} with rhs true reads 0 = 1.
    std::vector<uint32_t> unknowns;
    bool rhs;
};

struct SystemCase {
    const char* what;
    uint32_t unknowns;
    std::vector<Equation> equations;
    bool contradictory;
    // Counts independent left-hand sides only, so a contradicting equation adds nothing: x = 1
    // with x = 0 has rank 1.
    uint32_t rank;
};

// Equations x_i + x_(i+1) = 1 around a cycle of n unknowns: summing them all
// gives 0 = n mod 2, a contradiction exactly when n is odd.
std::vector<Equation> cycle(uint32_t n) {
    std::vector<Equation> eqs;
    for (uint32_t i = 0; i < n; i++) eqs.push_back({{i, (i + 1) % n}, true});
    return eqs;
}

TEST(Gf2System, FindsContradictionsAndOnlyThem) {
    const SystemCase cases[] = {
        {"no equation", 3, {}, false, 0},
        {"0 = 0 adds nothing", 2, {{{}, false}}, false, 0},
        {"0 = 1", 2, {{{}, true}}, true, 0},
        {"a repeated unknown cancels", 2, {{{1, 1}, true}}, true, 0},
        {"x = 1 and x = 0", 1, {{{0}, true}, {{0}, false}}, true, 1},
        {"a dependent equation that agrees", 3, {{{0, 1}, true}, {{1, 2}, true}, {{0, 2}, false}}, false, 2},
        {"a dependent equation that disagrees", 3, {{{0, 1}, true}, {{1, 2}, true}, {{0, 2}, true}}, true, 2},
        // Rows are kept from their pivot's word to their last non-zero word.
        {"a row over a zero middle word, then one in the last word", 200,
         {{{150, 10}, true}, {{10}, true}, {{150}, false}}, false, 2},
        {"the same, disagreeing in the last word", 200, {{{150, 10}, true}, {{10}, true}, {{150}, true}}, true, 2},
        {"even cycle across words", 130, cycle(130), false, 129},
        {"odd cycle across words", 131, cycle(131), true, 130},
    };
    for (const SystemCase& c : cases) {
        Gf2System system(c.unknowns);
        for (const Equation& e : c.equations) {
            GrowableArray<uint32_t> list;
            // Copied one by one so that order and repeats reach add as the table has them.
            for (uint32_t u : e.unknowns) list.append(u);
            system.add(list, e.rhs);
        }
        EXPECT_EQ(system.contradictory(), c.contradictory) << c.what;
        EXPECT_EQ(system.rank(), c.rank) << c.what;
    }
}

}  // namespace
