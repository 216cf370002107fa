/*
 * Exercises the clause store around the SAT engine: clauses go into numbered groups, can be
 * counted and walked, and leave again when their group is deleted. The solve tests also read the
 * engine counters, which show whether an answer came from the store alone and whether a deletion
 * forced the engine to be rebuilt. The fixture's variables and groups exist before each test body
 * runs, so the tests can use fixed numbers.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "sat/MiniSatSolver.h"

namespace {

// Literals are encoded with the sign in the lowest bit: variable 3 is 6 when positive and 7 when
// negated.
int pos(int v) { return 2 * v; }
int neg(int v) { return 2 * v + 1; }

struct Store : ::testing::Test {
    MiniSatSolver solver;
    int group[4];

    void SetUp() override {
        for (int& g : group) g = solver.allocateGroup();
        // Variables are numbered from 1 in order of creation, so v matches the number newVariable
        // hands out. Freezing keeps the engine's simplification from eliminating them, as later
        // clauses and value queries still refer to them.
        for (int v = 1; v <= 6; v++) {
            solver.newVariable(false);
            solver.setFrozen(v, true);
        }
    }
    void add(std::vector<int> literals, int g) {
        solver.addClause(static_cast<unsigned>(literals.size()), literals.data(), g);
    }
    // The clauses of the walk, each as its literal vector.
    std::vector<std::vector<int>> walk() {
        std::vector<std::vector<int>> clauses;
        // Handle 0 means no clause and ends the walk, so it can never stand for a stored one.
        for (unsigned h = solver.firstClause(); h; h = solver.nextClause(h)) {
            // Starting at 99 makes an empty clause come out empty only if clauseLiterals really
            // writes a length of 0.
            unsigned n = 99;
            const int* literals = solver.clauseLiterals(h, &n);
            clauses.emplace_back(literals, literals + n);
        }
        return clauses;
    }
};

TEST_F(Store, AllocatesTheLowestFreeGroupIdAgain) {
    EXPECT_EQ((std::vector<int>{group[0], group[1], group[2], group[3]}), (std::vector<int>{0, 1, 2, 3}));
    solver.deleteGroup(1);
    solver.deleteGroup(3);
    EXPECT_EQ(solver.allocateGroup(), 1);
    EXPECT_EQ(solver.allocateGroup(), 3);
    EXPECT_EQ(solver.allocateGroup(), 4);
}

TEST_F(Store, CountsOnlyVariablesThatStoredClausesMention) {
    add({pos(1), neg(2)}, group[0]);
    add({pos(5), pos(1)}, group[1]);
    add({neg(5)}, group[1]);
    add({}, group[2]);
    // Variables 1, 2 and 5 are mentioned, so three of the six created count; the literals are 2 +
    // 2 + 1 + 0 = 5. Without group 1 only {1, -2} and the empty clause remain. New variables are
    // still numbered after all those created, hence 7.
    EXPECT_EQ(solver.numVariables(), 3u);
    EXPECT_EQ(solver.numClauses(), 4u);
    EXPECT_EQ(solver.numLiterals(), 5u);
    solver.deleteGroup(group[1]);
    EXPECT_EQ(solver.numVariables(), 2u);
    EXPECT_EQ(solver.numClauses(), 2u);
    EXPECT_EQ(solver.numLiterals(), 2u);
    EXPECT_EQ(solver.newVariable(false), 7);
    solver.deleteGroup(group[2]);
    EXPECT_EQ(solver.numClauses(), 1u);
}

TEST_F(Store, WalkSkipsEmptyGroupsAndVisitsEverySection) {
    add({pos(3), pos(4)}, group[1]);
    add({}, group[3]);
    add({neg(2)}, group[0]);
    add({neg(1), pos(2), pos(6)}, group[1]);
    add({}, group[1]);
    add({pos(5)}, group[2]);
    // The walk goes by clause length class, not by insertion: empty clauses, then units, then
    // longer ones. The two empty clauses come from groups 1 and 3.
    std::vector<std::vector<int>> expected = {
        {}, {}, {neg(2)}, {pos(5)}, {pos(3), pos(4)}, {neg(1), pos(2), pos(6)}};
    EXPECT_EQ(walk(), expected);
    // A deleted group in the middle leaves a hole that the walk steps over.
    add({pos(1), pos(2)}, group[3]);
    solver.deleteGroup(group[1]);
    expected = {{}, {neg(2)}, {pos(5)}, {pos(1), pos(2)}};
    EXPECT_EQ(walk(), expected);
}

TEST_F(Store, WalkOfAnEmptyStoreEndsAtOnce) {
    EXPECT_EQ(solver.firstClause(), 0u);
    EXPECT_EQ(solver.nextClause(0), 0u);
}

TEST_F(Store, EmptyClauseAnswersWithoutTheEngine) {
    add({pos(1), pos(2)}, group[0]);
    add({}, group[2]);
    EXPECT_EQ(solver.solve(), SolveUnsatisfiable);
    EXPECT_EQ(solver.engineSolves(), 0u);
    solver.deleteGroup(group[2]);
    // The deleted group held nothing but an empty clause, so dropping it costs no rebuild.
    EXPECT_EQ(solver.engineRebuilds(), 0u);
    EXPECT_EQ(solver.solve(), SolveSatisfiable);
}

TEST_F(Store, ComplementaryUnitsAnswerWithoutTheEngineAndDeletingOneKeepsTheEngine) {
    add({pos(1), pos(2)}, group[0]);
    add({pos(3)}, group[1]);
    add({neg(3)}, group[2]);
    EXPECT_EQ(solver.solve(), SolveUnsatisfiable);
    EXPECT_EQ(solver.engineSolves(), 0u);
    solver.deleteGroup(group[2]);
    ASSERT_EQ(solver.solve(), SolveSatisfiable);
    EXPECT_EQ(solver.value(3), 1);
    EXPECT_EQ(solver.engineRebuilds(), 0u);
}

TEST_F(Store, SameUnitInTwoGroupsStaysInForceAfterOneIsDeleted) {
    add({neg(1), neg(2)}, group[0]);
    add({pos(1)}, group[1]);
    add({pos(1)}, group[2]);
    ASSERT_EQ(solver.solve(), SolveSatisfiable);
    solver.deleteGroup(group[1]);
    add({pos(2)}, group[3]);
    // Group 2 still forces variable 1, and with the new unit 2 that contradicts (-1 or -2). Once
    // group 2 goes as well, variable 1 may be false.
    EXPECT_EQ(solver.solve(), SolveUnsatisfiable);
    solver.deleteGroup(group[2]);
    EXPECT_EQ(solver.solve(), SolveSatisfiable);
    EXPECT_EQ(solver.engineRebuilds(), 0u);
}

TEST_F(Store, DeletingALongClauseGroupRebuildsAndForgetsUnusedVariables) {
    add({neg(1), neg(2)}, group[0]);
    add({pos(1), pos(5)}, group[1]);
    add({neg(5), pos(2)}, group[1]);
    add({pos(2)}, group[2]);
    ASSERT_EQ(solver.solve(), SolveSatisfiable);
    // Unit 2 makes variable 1 false through (-1 or -2), and (1 or 5) then forces variable 5 to be
    // true.
    EXPECT_EQ(solver.value(5), 1);
    solver.deleteGroup(group[1]);
    EXPECT_EQ(solver.engineRebuilds(), 1u);
    ASSERT_EQ(solver.solve(), SolveSatisfiable);
    // A value of 1 is true and 0 is false; -1 is reported here because no stored clause mentions
    // variable 5 any more.
    EXPECT_EQ(solver.value(5), -1);
    EXPECT_EQ(solver.value(1), 0);
    EXPECT_EQ(solver.value(2), 1);
    // The rebuilt engine still holds the clauses of the other groups.
    add({pos(1)}, group[3]);
    EXPECT_EQ(solver.solve(), SolveUnsatisfiable);
}

TEST_F(Store, ResetForgetsEverything) {
    add({pos(1), pos(2)}, group[0]);
    add({}, group[1]);
    solver.reset();
    EXPECT_EQ(solver.numClauses(), 0u);
    EXPECT_EQ(solver.numVariables(), 0u);
    EXPECT_EQ(solver.firstClause(), 0u);
    // Variable and group numbering both start over, so numbers obtained before a reset must not be
    // used after it.
    EXPECT_EQ(solver.newVariable(false), 1);
    EXPECT_EQ(solver.allocateGroup(), 0);
    EXPECT_EQ(solver.solve(), SolveSatisfiable);
}

}  // namespace
