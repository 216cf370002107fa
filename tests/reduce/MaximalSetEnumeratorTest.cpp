/*
 * Compares MaximalSetEnumerator with a brute-force reference on problems of at most 11 positions.
 * A Problem goes both to bruteForce, which tests every subset, and to enumerate, which feeds the
 * real class and reads its sets back. Both return sets as bit masks, which show turns into text
 * for comparison. Hand-made cases first confirm the reference itself, then random ones rely on it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "reduce/MaximalSetEnumerator.h"

// The enumerator against the definition, evaluated on every subset: feasible
// sets (non-empty, no two neighbours, the standing rows and the rows of every
// member hold, with m = 1 exactly when no member is outside), then the
// inclusion-maximal ones.

namespace {

// Positions run from 0 to n - 1 and sets are 32-bit masks, so n must stay below 32 for the shift
// in bruteForce.
struct Problem {
    uint32_t n = 0;
    std::vector<std::pair<uint32_t, uint32_t>> neighbours;
    std::vector<uint32_t> outside;
    std::vector<std::pair<std::vector<uint32_t>, bool>> standing;
    // Member, then positions and right side. The row applies only if the member is in the set, and
    // its sum must equal the right side plus m.
    std::vector<std::pair<uint32_t, std::pair<std::vector<uint32_t>, bool>>> memberRows;
};

bool rowHolds(const std::vector<uint32_t>& positions, bool rhs, uint32_t set) {
    bool sum = false;
    // Addition modulo 2, so a position listed twice cancels out and an empty row sums to 0.
    for (uint32_t p : positions) sum ^= (set >> p) & 1;
    return sum == rhs;
}

bool feasible(const Problem& q, uint32_t set) {
    if (!set) return false;
    for (const auto& e : q.neighbours)
        if ((set >> e.first & 1) && (set >> e.second & 1)) return false;
    bool m = true;
    for (uint32_t p : q.outside)
        if (set >> p & 1) m = false;
    for (const auto& r : q.standing)
        if (!rowHolds(r.first, r.second, set)) return false;
    // On bools, != is addition modulo 2. With the row ({}, true) of member 1, the set {1} has m =
    // 1 and needs 0, which holds; if an outside position joins, m = 0 and the row needs 1, which
    // fails.
    for (const auto& r : q.memberRows)
        if ((set >> r.first & 1) && !rowHolds(r.second.first, r.second.second != m, set)) return false;
    return true;
}

std::set<uint32_t> bruteForce(const Problem& q) {
    std::vector<uint32_t> sets;
    for (uint32_t s = 1; s < (1u << q.n); s++)
        if (feasible(q, s)) sets.push_back(s);
    std::set<uint32_t> maximal;
    for (uint32_t s : sets) {
        bool covered = false;
        // Every feasible set has to be compared, not just those one member larger. With the single
        // row x0 + x1 = 0, {2} is covered by {0, 1, 2} although no feasible set lies between them.
        for (uint32_t t : sets) covered = covered || (t != s && (t & s) == s);
        if (!covered) maximal.insert(s);
    }
    return maximal;
}

// The order must name each position once; it sets the sequence of decisions and must not change
// the result. Neighbours, outside positions and rows are all given before run.
std::set<uint32_t> enumerate(const Problem& q, const std::vector<uint32_t>& order) {
    GrowableArray<uint32_t> steps, positions;
    for (uint32_t p : order) steps.append(p);
    MaximalSetEnumerator e(steps);
    for (const auto& p : q.neighbours) e.addNeighbours(p.first, p.second);
    for (uint32_t p : q.outside) e.setOutside(p);
    // Refills one shared array, so the returned reference holds the given list only until the next
    // call.
    auto list = [&](const std::vector<uint32_t>& v) -> const GrowableArray<uint32_t>& {
        positions.clear();
        for (uint32_t p : v) positions.append(p);
        return positions;
    };
    for (const auto& r : q.standing) e.addStandingRow(list(r.first), r.second);
    for (const auto& r : q.memberRows) e.addMemberRow(r.first, list(r.second.first), r.second.second);
    e.run();
    std::set<uint32_t> found;
    GrowableArray<uint32_t> members;
    for (uint32_t k = 0; k < e.setCount(); k++) {
        e.set(k, members);
        uint32_t s = 0;
        for (uint32_t i = 0; i < members.count; i++) {
            if (i) {
                // Members come in strictly ascending position, whatever the order of decisions
                // was.
                EXPECT_LT(members[i - 1], members[i]);
            }
            s |= 1u << members[i];
        }
        // The std::set would hide a repeated result, so the insertion itself is checked.
        EXPECT_TRUE(found.insert(s).second) << "set found twice: " << s;
    }
    return found;
}

// A std::set iterates in ascending order, so equal sets give equal texts: {5, 2} becomes " 2 5".
std::string show(const std::set<uint32_t>& sets) {
    std::string text;
    for (uint32_t s : sets) text += " " + std::to_string(s);
    return text;
}

TEST(MaximalSetEnumerator, SmallCasesGiveTheMaximalFeasibleSets) {
    struct Case {
        const char* what;
        Problem problem;
        std::set<uint32_t> expected;  // as bit sets
    };
    Problem free3;
    free3.n = 3;
    Problem chain = free3;
    // Position 1 excludes both others, which leaves {0, 2} = 5 and {1} = 2.
    chain.neighbours = {{0, 1}, {1, 2}};
    // {0} works only with m = 0 (0 outside), {1} only with m = 1; {0, 1} with neither.
    Problem split;
    split.n = 2;
    split.outside = {0};
    split.memberRows = {{0, {{}, false}}, {1, {{}, true}}};
    // x0 + x2 = 1 and x1 + x2 = 0: {0} and {1, 2}.
    Problem rows = free3;
    rows.standing = {{{0, 2}, true}, {{1, 2}, false}};
    // A member row that holds only when a later position joins: x0 + x2 = 0.
    Problem later = free3;
    later.neighbours = {{0, 1}};
    // No position is outside, so m = 1 and the right side true asks for a sum of 0.
    later.memberRows = {{0, {{0, 2}, true}}};
    const Case cases[] = {
        {"no constraint: everything", free3, {7}},
        {"neighbours split the set", chain, {5, 2}},
        {"the marking decides which member rows hold", split, {1, 2}},
        {"standing rows", rows, {1, 6}},
        {"a member row needs a later member", later, {5, 6}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> order;
        for (uint32_t p = 0; p < c.problem.n; p++) order.push_back(p);
        // The reference is checked against the hand-written sets too, since the random test has
        // nothing else to go by.
        EXPECT_EQ(show(bruteForce(c.problem)), show(c.expected)) << c.what;
        EXPECT_EQ(show(enumerate(c.problem, order)), show(c.expected)) << c.what;
    }
}

// Random problems in the shapes of a search: sparse rows, a member's rows
// usually holding the member itself, neighbours and outside positions, in
// random orders of decision.
TEST(MaximalSetEnumerator, RandomProblemsAgreeWithTheDefinitionInAnyOrder) {
    // A fixed seed makes the generator deliver the same numbers in each run, so a reported round
    // can be repeated.
    std::mt19937 rng(18);
    auto pick = [&](uint32_t k) { return static_cast<uint32_t>(rng() % k); };
    for (int round = 0; round < 400; round++) {
        Problem q;
        q.n = 1 + pick(11);
        auto randomRow = [&](int own) {
            std::vector<uint32_t> row;
            // The member itself is added in three of four cases, followed by up to three positions
            // that may repeat it or each other and so cancel.
            if (own >= 0 && pick(4)) row.push_back(static_cast<uint32_t>(own));
            for (uint32_t k = pick(4); k > 0; k--) row.push_back(pick(q.n));
            return row;
        };
        // Between 1 and 6 tenths of the pairs become neighbours, from sparse to crowded problems.
        uint32_t density = 1 + pick(6);
        for (uint32_t i = 0; i < q.n; i++)
            for (uint32_t j = i + 1; j < q.n; j++)
                if (pick(10) < density) q.neighbours.push_back(pick(2) ? std::make_pair(i, j) : std::make_pair(j, i));
        for (uint32_t i = 0; i < q.n; i++)
            if (pick(3) == 0) q.outside.push_back(i);
        for (uint32_t k = pick(3); k > 0; k--) q.standing.push_back({randomRow(-1), pick(2) == 1});
        for (uint32_t i = 0; i < q.n; i++)
            for (uint32_t k = pick(3); k > 0; k--) q.memberRows.push_back({i, {randomRow(static_cast<int>(i)), pick(2) == 1}});
        std::vector<uint32_t> order;
        for (uint32_t p = 0; p < q.n; p++) order.push_back(p);
        // Even rounds keep the natural order, odd ones shuffle it.
        if (round % 2) std::shuffle(order.begin(), order.end(), rng);
        EXPECT_EQ(show(enumerate(q, order)), show(bruteForce(q))) << "round " << round;
    }
}

}  // namespace
