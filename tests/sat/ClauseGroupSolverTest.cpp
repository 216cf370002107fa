/*
 * Runs the same tests on the MiniSat and CaDiCaL solvers to fix what their clause store promises:
 * group ids, counts, the order of the walk, and when the engine is asked or rebuilt. The tests
 * show the rule behind the rebuild counts: units of ordinary groups can leave without a rebuild,
 * while deleting a group with longer clauses costs one. The fixture hands out groups 0 to 3 and
 * variables 1 to 6 before each test. The counters engineSolves and engineRebuilds make visible
 * what the answers alone would not show.
 */
#include <gtest/gtest.h>

#include <random>
#include <type_traits>
#include <vector>

#include "sat/CadicalSolver.h"
#include "sat/MiniSatSolver.h"

namespace {

// The solver's literal encoding: variable 3 gives 6 for the positive literal and 7 for the negated
// one.
int pos(int v) { return 2 * v; }
int neg(int v) { return 2 * v + 1; }

// The engine is a template parameter, so the test bodies reach the members of this base through
// this->.
template <class Engine>
struct Store : ::testing::Test {
    Engine solver;
    int group[4];

    void SetUp() override {
        for (int& g : group) g = solver.allocateGroup();
        // Variables must exist before clauses name them. They are frozen because later clauses and
        // solves use them again, and an engine that simplifies must not eliminate them in between.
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
        // Handle 0 marks the end of the walk, so no clause can have it as its handle.
        for (unsigned h = solver.firstClause(); h; h = solver.nextClause(h)) {
            // No clause here has 99 literals, so a length left unwritten would not go unnoticed.
            unsigned n = 99;
            const int* literals = solver.clauseLiterals(h, &n);
            clauses.emplace_back(literals, literals + n);
        }
        return clauses;
    }
};

typedef ::testing::Types<MiniSatSolver, CadicalSolver> Engines;
TYPED_TEST_SUITE(Store, Engines);

TYPED_TEST(Store, AllocatesTheLowestFreeGroupIdAgain) {
    EXPECT_EQ((std::vector<int>{this->group[0], this->group[1], this->group[2], this->group[3]}), (std::vector<int>{0, 1, 2, 3}));
    this->solver.deleteGroup(1);
    this->solver.deleteGroup(3);
    // Ids 1 and 3 are free and come back in rising order; only then is a new id, 4, made.
    EXPECT_EQ(this->solver.allocateGroup(), 1);
    EXPECT_EQ(this->solver.allocateGroup(), 3);
    EXPECT_EQ(this->solver.allocateGroup(), 4);
}

TYPED_TEST(Store, CountsOnlyVariablesThatStoredClausesMention) {
    this->add({pos(1), neg(2)}, this->group[0]);
    this->add({pos(5), pos(1)}, this->group[1]);
    this->add({neg(5)}, this->group[1]);
    this->add({}, this->group[2]);
    // Variables 1, 2 and 5 are mentioned, though six were made. The empty clause counts as a
    // clause with no literals: 2 + 2 + 1 + 0 = 5.
    EXPECT_EQ(this->solver.numVariables(), 3u);
    EXPECT_EQ(this->solver.numClauses(), 4u);
    EXPECT_EQ(this->solver.numLiterals(), 5u);
    this->solver.deleteGroup(this->group[1]);
    // Variable 5 occurred only in the deleted group. Variable 1 stays, as group 0 mentions it too.
    EXPECT_EQ(this->solver.numVariables(), 2u);
    EXPECT_EQ(this->solver.numClauses(), 2u);
    EXPECT_EQ(this->solver.numLiterals(), 2u);
    // Numbering goes on from the variables made, not from those counted: six were made, so the
    // next is 7.
    EXPECT_EQ(this->solver.newVariable(false), 7);
    this->solver.deleteGroup(this->group[2]);
    EXPECT_EQ(this->solver.numClauses(), 1u);
}

TYPED_TEST(Store, WalkSkipsEmptyGroupsAndVisitsEverySection) {
    this->add({pos(3), pos(4)}, this->group[1]);
    this->add({}, this->group[3]);
    this->add({neg(2)}, this->group[0]);
    this->add({neg(1), pos(2), pos(6)}, this->group[1]);
    this->add({}, this->group[1]);
    this->add({pos(5)}, this->group[2]);
    // The walk goes by length before group: first the empty clauses, then the units by group, then
    // the longer clauses by group. Within a group the order of adding is kept, as the two long
    // clauses of group 1 show.
    std::vector<std::vector<int>> expected = {
        {}, {}, {neg(2)}, {pos(5)}, {pos(3), pos(4)}, {neg(1), pos(2), pos(6)}};
    EXPECT_EQ(this->walk(), expected);
    // A deleted group in the middle leaves a hole that the walk steps over.
    this->add({pos(1), pos(2)}, this->group[3]);
    this->solver.deleteGroup(this->group[1]);
    // Group 1 took one of the two empty clauses and both of its long ones along; the empty clause
    // left is that of group 3.
    expected = {{}, {neg(2)}, {pos(5)}, {pos(1), pos(2)}};
    EXPECT_EQ(this->walk(), expected);
}

TYPED_TEST(Store, WalkOfAnEmptyStoreEndsAtOnce) {
    EXPECT_EQ(this->solver.firstClause(), 0u);
    EXPECT_EQ(this->solver.nextClause(0), 0u);
}

TYPED_TEST(Store, EmptyClauseAnswersWithoutTheEngine) {
    this->add({pos(1), pos(2)}, this->group[0]);
    this->add({}, this->group[2]);
    EXPECT_EQ(this->solver.solve(), SolveUnsatisfiable);
    // The store knows the answer from the empty clause alone, so the engine is not called.
    // Deleting that clause therefore leaves nothing to undo in the engine.
    EXPECT_EQ(this->solver.engineSolves(), 0u);
    this->solver.deleteGroup(this->group[2]);
    EXPECT_EQ(this->solver.engineRebuilds(), 0u);
    EXPECT_EQ(this->solver.solve(), SolveSatisfiable);
}

TYPED_TEST(Store, ComplementaryUnitsAnswerWithoutTheEngineAndDeletingOneKeepsTheEngine) {
    this->add({pos(1), pos(2)}, this->group[0]);
    this->add({pos(3)}, this->group[1]);
    this->add({neg(3)}, this->group[2]);
    EXPECT_EQ(this->solver.solve(), SolveUnsatisfiable);
    // The units 3 and -3 contradict each other across two groups, which is found before the engine
    // is called.
    EXPECT_EQ(this->solver.engineSolves(), 0u);
    this->solver.deleteGroup(this->group[2]);
    ASSERT_EQ(this->solver.solve(), SolveSatisfiable);
    EXPECT_EQ(this->solver.value(3), 1);
    EXPECT_EQ(this->solver.engineRebuilds(), 0u);
}

TYPED_TEST(Store, SameUnitInTwoGroupsStaysInForceAfterOneIsDeleted) {
    this->add({neg(1), neg(2)}, this->group[0]);
    this->add({pos(1)}, this->group[1]);
    this->add({pos(1)}, this->group[2]);
    ASSERT_EQ(this->solver.solve(), SolveSatisfiable);
    // The unit must be held per group: dropping group 1 may not drop the equal unit of group 2.
    // With 1 still true, the unit 2 then contradicts the clause (-1 or -2).
    this->solver.deleteGroup(this->group[1]);
    this->add({pos(2)}, this->group[3]);
    EXPECT_EQ(this->solver.solve(), SolveUnsatisfiable);
    this->solver.deleteGroup(this->group[2]);
    // Now no group asks for 1, so 2 can be true with 1 false.
    EXPECT_EQ(this->solver.solve(), SolveSatisfiable);
    EXPECT_EQ(this->solver.engineRebuilds(), 0u);
}

TYPED_TEST(Store, DeletingALongClauseGroupRebuildsAndForgetsUnusedVariables) {
    this->add({neg(1), neg(2)}, this->group[0]);
    this->add({pos(1), pos(5)}, this->group[1]);
    this->add({neg(5), pos(2)}, this->group[1]);
    this->add({pos(2)}, this->group[2]);
    ASSERT_EQ(this->solver.solve(), SolveSatisfiable);
    // Forced: 2 is a unit, so 1 is false by (-1 or -2), and then (1 or 5) makes 5 true.
    EXPECT_EQ(this->solver.value(5), 1);
    this->solver.deleteGroup(this->group[1]);
    EXPECT_EQ(this->solver.engineRebuilds(), 1u);
    ASSERT_EQ(this->solver.solve(), SolveSatisfiable);
    // No stored clause mentions 5 any more, so it has no value, given as -1, rather than the one
    // from the earlier model.
    EXPECT_EQ(this->solver.value(5), -1);
    EXPECT_EQ(this->solver.value(1), 0);
    EXPECT_EQ(this->solver.value(2), 1);
    // The rebuilt engine still holds the clauses of the other groups.
    this->add({pos(1)}, this->group[3]);
    EXPECT_EQ(this->solver.solve(), SolveUnsatisfiable);
}

// MiniSat takes the units of lasting groups as clauses; CaDiCaL assumes them all.
TYPED_TEST(Store, UnitsOfALastingGroupStayInForceAndLeaveWithTheirGroup) {
    // The extra rebuild when the lasting group goes: a unit passed as a clause cannot be taken
    // back from MiniSat, while an assumption is just not made again.
    const unsigned rebuild = std::is_same<TypeParam, MiniSatSolver>::value ? 1 : 0;
    this->solver.markLasting(this->group[0]);
    this->add({neg(1), neg(2)}, this->group[1]);
    this->add({pos(1)}, this->group[0]);
    this->add({pos(2)}, this->group[2]);
    EXPECT_EQ(this->solver.solve(), SolveUnsatisfiable);
    this->solver.deleteGroup(this->group[2]);
    // Group 2 is not lasting, so its unit leaves both engines without a rebuild.
    EXPECT_EQ(this->solver.engineRebuilds(), 0u);
    ASSERT_EQ(this->solver.solve(), SolveSatisfiable);
    EXPECT_EQ(this->solver.value(1), 1);
    // Contradicts the lasting unit 1, which must be noticed although MiniSat holds one as a clause
    // and the other as an assumption.
    this->add({neg(1)}, this->group[3]);
    EXPECT_EQ(this->solver.solve(), SolveUnsatisfiable);
    this->solver.deleteGroup(this->group[0]);
    EXPECT_EQ(this->solver.engineRebuilds(), rebuild);
    ASSERT_EQ(this->solver.solve(), SolveSatisfiable);
    EXPECT_EQ(this->solver.value(1), 0);
    // The mark ends with the id: the group allocated again assumes its units.
    int again = this->solver.allocateGroup();
    EXPECT_EQ(again, this->group[0]);
    this->add({pos(2)}, again);
    // Had the mark outlived the group, this deletion would cost MiniSat a second rebuild.
    this->solver.deleteGroup(again);
    EXPECT_EQ(this->solver.engineRebuilds(), rebuild);
    // A rebuild passes the lasting units on again.
    this->solver.markLasting(this->group[1]);
    this->add({pos(4)}, this->group[1]);
    int scratch = this->solver.allocateGroup();
    this->add({pos(3), pos(5)}, scratch);
    // The scratch group holds a long clause, so its deletion rebuilds either engine. The unit 4
    // must survive that, which the unit -4 shows below.
    this->solver.deleteGroup(scratch);
    EXPECT_EQ(this->solver.engineRebuilds(), rebuild + 1);
    this->add({neg(4)}, this->group[3]);
    EXPECT_EQ(this->solver.solve(), SolveUnsatisfiable);
}

// Kept only what a rebuild needs: the walk shows no long clause of a lasting
// group, yet it is in force, counted, and leaves with its group.
TYPED_TEST(Store, LongClausesOfALastingGroupLiveInTheEngineAlone) {
    this->solver.markLasting(this->group[0]);
    this->add({neg(1), neg(2)}, this->group[0]);
    this->add({pos(5), pos(6)}, this->group[0]);
    this->add({pos(1)}, this->group[1]);
    this->add({pos(3), pos(4)}, this->group[1]);
    std::vector<std::vector<int>> kept = {{pos(1)}, {pos(3), pos(4)}};
    EXPECT_EQ(this->walk(), kept);
    // The counts include the two clauses the walk leaves out: four clauses, 2 + 2 + 1 + 2 = 7
    // literals, variables 1 to 6.
    EXPECT_EQ(this->solver.numClauses(), 4u);
    EXPECT_EQ(this->solver.numLiterals(), 7u);
    EXPECT_EQ(this->solver.numVariables(), 6u);
    this->add({pos(2)}, this->group[2]);
    // With units 1 and 2, only the hidden clause (-1 or -2) can make this unsatisfiable.
    EXPECT_EQ(this->solver.solve(), SolveUnsatisfiable);

    this->solver.deleteGroup(this->group[0]);
    EXPECT_EQ(this->solver.engineRebuilds(), 1u);
    // Left are {1}, {3, 4} and {2}: three clauses, four literals, four variables.
    EXPECT_EQ(this->solver.numClauses(), 3u);
    EXPECT_EQ(this->solver.numLiterals(), 4u);
    EXPECT_EQ(this->solver.numVariables(), 4u);
    ASSERT_EQ(this->solver.solve(), SolveSatisfiable);
    EXPECT_EQ(this->solver.value(2), 1);
    EXPECT_EQ(this->solver.value(5), -1);
    // The rebuilt engine holds the kept clauses.
    this->add({neg(3)}, this->group[3]);
    this->add({neg(4)}, this->group[2]);
    EXPECT_EQ(this->solver.solve(), SolveUnsatisfiable);
}

TYPED_TEST(Store, ResetForgetsEverything) {
    this->add({pos(1), pos(2)}, this->group[0]);
    this->add({}, this->group[1]);
    this->solver.reset();
    EXPECT_EQ(this->solver.numClauses(), 0u);
    EXPECT_EQ(this->solver.numVariables(), 0u);
    EXPECT_EQ(this->solver.firstClause(), 0u);
    // Numbering starts afresh for variables and groups, so the ids the fixture stored before the
    // reset are void.
    EXPECT_EQ(this->solver.newVariable(false), 1);
    EXPECT_EQ(this->solver.allocateGroup(), 0);
    EXPECT_EQ(this->solver.solve(), SolveSatisfiable);
}

}  // namespace
