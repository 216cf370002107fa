/*
 * Tests the layer that turns literals over named variable groups into solver clauses: folding of
 * constants and repeats, gates, at-most-one constraints, renewable clause groups and the
 * enumeration of maximal models. Most tests either count the clauses and literals a call leaves in
 * the solver, or compare its models with brute force over the inputs. Literals are written as
 * short tokens that refer to the group "x", with T and F for the constants. After a reset, "x"
 * must be added again before such tokens are used.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "CnfTestSupport.h"
#include "report/Messages.h"
#include "sat/CnfInstance.h"
#include "sat/MiniSatSolver.h"

namespace {

// Each test starts with a new instance on back-end 1.
struct Cnf : ::testing::Test {
    CnfInstance cnf{1};
    ClauseGroup g0 = 0;

    void SetUp() override {
        // The tokens carry a group index but know no instance, so "x" must be the first group,
        // index 0. Its 13 elements are written a to m.
        ASSERT_EQ(cnf.addVariableGroup("x", 13), 0u);
        g0 = cnf.groupId(0);
    }
    unsigned clauses() { return cnf.solver().numClauses(); }
    unsigned storedLiterals() { return cnf.solver().numLiterals(); }
    // Gate variables handed out so far: the next fresh variable's position in the pool.
    uint32_t freshUsed() {
        // Draws a variable itself and computes how many came before it, assuming "x" is the only
        // group besides the pools. With "x" alone the draw opens the first pool: 0 + 4096 * (1 -
        // 1) = 0. After three draws there are two groups and none is added: 3 + 4096 * (2 - 2) =
        // 3. After 4096 draws a second pool opens: 0 + 4096 * (2 - 1) = 4096.
        uint32_t groups = cnf.numVariableGroups();
        Literal z = cnf.freshVariable();
        return z.index + 4096 * (groups - (cnf.numVariableGroups() > groups ? 1 : 2));
    }
};

// The counts expected in the solver after the clause has been added to an empty instance.
struct ClauseCase {
    std::vector<std::string> clause;
    unsigned clauses;
    unsigned literals;
};

TEST_F(Cnf, AddClauseFoldsConstantsRepeatsAndTautologies) {
    // A true constant or a complementary pair satisfies the clause, so nothing is stored. False
    // constants and repeats are dropped, and a clause left with no literal is stored as the empty
    // clause: {F, F} counts one clause with no literals.
    const ClauseCase cases[] = {
        {{"a", "-a"}, 0, 0},      {{"a", "T"}, 0, 0},          {{"b", "T", "T"}, 0, 0},
        {{"F", "F"}, 1, 0},       {{"a", "a", "F"}, 1, 1},     {{"b", "a", "b", "c"}, 1, 3},
        {{"c", "F", "-c"}, 0, 0}, {{}, 1, 0},
    };
    for (const ClauseCase& c : cases) {
        cnf.reset();
        cnf.addVariableGroup("x", 13);
        cnf.addClause(literals(c.clause), cnf.groupId(0));
        EXPECT_EQ(clauses(), c.clauses) << ::testing::PrintToString(c.clause);
        EXPECT_EQ(storedLiterals(), c.literals) << ::testing::PrintToString(c.clause);
    }
}

TEST_F(Cnf, SolverVariablesAreMadeOnlyForMentionedElements) {
    cnf.addBinary(token("c"), token("-f"), g0);
    // Only c and f get solver variables, out of the 13 elements of the group.
    EXPECT_EQ(cnf.solver().numVariables(), 2u);
    ASSERT_TRUE(cnf.solve());
    // An element without a solver variable has the value -2, and so does its negation: the answer
    // is not turned into a truth value.
    EXPECT_EQ(cnf.valueOf(token("a")), -2);
    EXPECT_EQ(cnf.valueOf(token("-a")), -2);
    EXPECT_EQ(cnf.valueOf(LiteralUninitialized), -2);
    EXPECT_EQ(cnf.valueOf(LiteralTrue), 1);
    EXPECT_EQ(cnf.valueOf(LiteralFalse), 0);
    EXPECT_EQ(cnf.valueOf(token("c")) == 1 || cnf.valueOf(token("f")) == 0, true);
    EXPECT_EQ(cnf.valueOf(token("-c")), 1 - cnf.valueOf(token("c")));
}

TEST_F(Cnf, EquivalenceFoldsConstants) {
    cnf.addEquivalence(token("a"), token("a"), g0);
    EXPECT_EQ(clauses(), 0u);
    cnf.addEquivalence(LiteralTrue, token("b"), g0);
    cnf.addEquivalence(token("c"), LiteralFalse, g0);
    cnf.addEquivalence(token("d"), token("-e"), g0);
    // None for a with itself, one unit each for b and c, and two binary clauses for d and -e.
    EXPECT_EQ(clauses(), 4u);
    ASSERT_TRUE(cnf.solve());
    EXPECT_EQ(cnf.valueOf(token("b")), 1);
    EXPECT_EQ(cnf.valueOf(token("c")), 0);
    EXPECT_NE(cnf.valueOf(token("d")), cnf.valueOf(token("e")));
    // No value of f can equal its own negation, so the formula must become unsatisfiable.
    cnf.addEquivalence(token("f"), token("-f"), g0);
    EXPECT_FALSE(cnf.solve());
}

enum GateKind { And, Or, Xor };

// The inputs use only a, b and c, which makes 8 assignments per gate.
struct GateCase {
    GateKind kind;
    std::vector<std::string> inputs;
};

TEST_F(Cnf, GatesEqualTheirFunctionOverEveryAssignment) {
    // Besides plain gates, the cases have constants, repeats, complementary inputs and an empty
    // list. In {-c, b, a, -b, F} the pair b, -b contributes true, so the gate must equal (not c)
    // xor a xor true, which is c xor a.
    const GateCase cases[] = {
        {And, {"a", "b"}},         {And, {"a", "-b", "c"}},    {And, {"c", "T", "c", "-a"}},
        {And, {"-a", "b", "F"}},   {Or, {"a", "b"}},           {Or, {"-a", "-b", "c", "F"}},
        {Or, {"b", "b", "T"}},     {Or, {"F"}},                {Xor, {"a", "b"}},
        {Xor, {"a", "-b", "c"}},   {Xor, {"a", "a", "b", "T"}}, {Xor, {"-c", "b", "a", "-b", "F"}},
        {And, {"b", "-b", "a"}},   {Or, {"a", "-a"}},          {Xor, {}},
    };
    for (const GateCase& c : cases) {
        cnf.reset();
        cnf.addVariableGroup("x", 13);
        LiteralList inputs = literals(c.inputs);
        Literal gate = c.kind == And ? cnf.andOf(inputs, cnf.groupId(0))
                     : c.kind == Or  ? cnf.orOf(inputs, cnf.groupId(0))
                                     : cnf.xorOf(inputs, cnf.groupId(0));
        auto f = [&](uint32_t a) {
            // Starts from the neutral value, true for And and false for the others. This also
            // gives the empty Xor its value, false.
            bool r = c.kind == And;
            for (const Literal& x : inputs) {
                bool v = evaluate(x, a);
                r = c.kind == And ? (r && v) : c.kind == Or ? (r || v) : (r != v);
            }
            return r;
        };
        EXPECT_TRUE(definesFunction(cnf, 3, gate, f)) << c.kind << " " << ::testing::PrintToString(c.inputs);
    }
}

// Gate outputs are never branched on: propagation must still give each the
// value of its function once the inputs have theirs.
TEST_F(Cnf, NestedGatesTakeTheirValuesInEveryModel) {
    // The first binary clause is (a or c), then (-a or c), so the two runs have different models
    // to choose from.
    for (const char* first : {"a", "-a"}) {
        cnf.reset();
        cnf.addVariableGroup("x", 13);
        ClauseGroup g = cnf.groupId(FormulaSlot);
        Literal both = cnf.and2(token("a"), token("b"), g);
        Literal odd = cnf.xor2(both, token("c"), g);
        Literal either = cnf.orOf(literals({"-a", "d"}), g);
        LiteralList three;
        for (Literal x : {odd, either, token("e")}) three.append(x);
        Literal top = cnf.xorOf(three, g);
        cnf.addBinary(token(first), token("c"), g);
        // Uses the top gate negated, so that the model has to respect the definition and not just
        // the presence of the gate.
        cnf.addBinary(~top, token("e"), g);
        ASSERT_TRUE(cnf.solve());
        // The expected values are worked out from the inputs of the model found. For a, b, e true
        // and c, d false: both is 1, odd 1, either 0, and top 1 xor 0 xor 1 = 0.
        auto value = [&](const char* name) { return cnf.valueOf(token(name)) == 1; };
        bool expectBoth = value("a") && value("b");
        bool expectOdd = expectBoth != value("c");
        bool expectEither = !value("a") || value("d");
        EXPECT_EQ(cnf.valueOf(both), expectBoth ? 1 : 0) << first;
        EXPECT_EQ(cnf.valueOf(odd), expectOdd ? 1 : 0) << first;
        EXPECT_EQ(cnf.valueOf(either), expectEither ? 1 : 0) << first;
        EXPECT_EQ(cnf.valueOf(top), (expectOdd != expectEither) != value("e") ? 1 : 0) << first;
    }
}

TEST_F(Cnf, RenewingTheQuestionSlotKeepsTheEngine) {
    // The cast relies on the fixture's back-end 1 being MiniSat; the rebuild counter belongs to
    // that class.
    auto& backEnd = static_cast<MiniSatSolver&>(cnf.solver());
    cnf.addBinary(token("-a"), token("-b"), cnf.groupId(FormulaSlot));
    cnf.addUnit(token("c"), cnf.groupId(FormulaSlot));
    cnf.addUnit(token("d"), cnf.groupId(BlockingSlot));
    // The questions a and b exclude each other by (-a or -b), so b is satisfiable only if the
    // renewal took a away. -c and -d contradict the units of the formula and blocking slots, so
    // those must stay in force through the renewals.
    for (const char* asked : {"a", "b", "-c", "-d"}) {
        cnf.renewGroup(cnf.groupId(QuestionSlot));
        cnf.addUnit(token(asked), cnf.groupId(QuestionSlot));
        EXPECT_EQ(cnf.solve(), asked[0] != '-') << asked;
    }
    EXPECT_EQ(backEnd.engineRebuilds(), 0u);
    // A lasting slot keeps its mark when renewed.
    cnf.renewGroup(cnf.groupId(FormulaSlot));
    EXPECT_EQ(backEnd.engineRebuilds(), 1u);
    cnf.addUnit(token("-c"), cnf.groupId(FormulaSlot));
    cnf.renewGroup(cnf.groupId(QuestionSlot));
    cnf.addUnit(token("c"), cnf.groupId(QuestionSlot));
    EXPECT_FALSE(cnf.solve());
    // The slot now holds only the unit -c. An ordinary unit would leave without a rebuild, so the
    // second rebuild shows that the mark survived the first renewal.
    cnf.renewGroup(cnf.groupId(FormulaSlot));
    EXPECT_EQ(backEnd.engineRebuilds(), 2u);
}

TEST_F(Cnf, GatesOverFewLiteralsMakeNothing) {
    // An empty conjunction is true and an empty disjunction false. A gate that comes down to one
    // literal returns that literal, and callers must not take the result for a fresh variable.
    EXPECT_EQ(cnf.andOf(literals({}), g0), LiteralTrue);
    EXPECT_EQ(cnf.andOf(literals({"a"}), g0), token("a"));
    EXPECT_EQ(cnf.andOf(literals({"a", "T", "a"}), g0), token("a"));
    EXPECT_EQ(cnf.andOf(literals({"a", "-a"}), g0), LiteralFalse);
    EXPECT_EQ(cnf.orOf(literals({}), g0), LiteralFalse);
    EXPECT_EQ(cnf.orOf(literals({"a", "T"}), g0), LiteralTrue);
    EXPECT_EQ(cnf.orOf(literals({"-b", "F"}), g0), token("-b"));
    // The pair b, -b contributes true and turns the result around, leaving -a. The repeated b of
    // the next case cancels instead and leaves a.
    EXPECT_EQ(cnf.xorOf(literals({"a", "b", "-b", "F"}), g0), token("-a"));
    EXPECT_EQ(cnf.xorOf(literals({"a", "b", "b"}), g0), token("a"));
    EXPECT_EQ(cnf.xor2(token("-a"), token("a"), g0), LiteralTrue);
    EXPECT_EQ(clauses(), 0u);
    // No pool was opened, so no gate variable was drawn either.
    EXPECT_EQ(cnf.numVariableGroups(), 1u);
}

TEST_F(Cnf, GateCosts) {
    cnf.andOf(literals({"a", "b", "c"}), g0);
    // Three binary clauses from the output to each input and one of four literals back: 3 * 2 + 4
    // = 10.
    EXPECT_EQ(clauses(), 4u);
    EXPECT_EQ(storedLiterals(), 10u);
    cnf.xorOf(literals({"a", "b", "c"}), g0);
    // Three inputs take two binary Xor steps of four ternary clauses each, so 8 clauses and 24
    // literals are added. The variables are one for the And and two for the Xor.
    EXPECT_EQ(clauses(), 12u);
    EXPECT_EQ(storedLiterals(), 34u);
    EXPECT_EQ(freshUsed(), 3u);
}

TEST_F(Cnf, FreshVariablesComeFromPoolsOf4096) {
    // Removes "x", so the pools are the only groups and can be counted directly.
    cnf.reset();
    Literal first = cnf.freshVariable();
    EXPECT_EQ(cnf.variableGroup(first.groupIndex()).name, "auxiliary0");
    EXPECT_EQ(cnf.variableGroup(first.groupIndex()).size, 4096u);
    // The first variable was position 0, so 4095 more fill the pool, and the next draw has to open
    // another.
    for (int i = 1; i < 4096; i++) EXPECT_EQ(cnf.freshVariable().index, static_cast<uint32_t>(i)) << i;
    Literal next = cnf.freshVariable();
    EXPECT_EQ(next.index, 0u);
    EXPECT_FALSE(next.isNegated());
    EXPECT_EQ(cnf.variableGroup(next.groupIndex()).name, "auxiliary1");
    EXPECT_EQ(cnf.numVariableGroups(), 2u);
    cnf.reset();
    EXPECT_EQ(cnf.numVariableGroups(), 0u);
    // The reset also starts the numbering of the pools again.
    EXPECT_EQ(cnf.variableGroup(cnf.freshVariable().groupIndex()).name, "auxiliary0");
}

TEST_F(Cnf, NumberedGroupsCountFromZero) {
    // One counter serves both base names, and the unnumbered group "x" does not advance it.
    EXPECT_EQ(cnf.variableGroup(cnf.addNumberedGroup("ab", 3)).name, "ab0");
    EXPECT_EQ(cnf.variableGroup(cnf.addNumberedGroup("cd", 1)).name, "cd1");
}

struct AtMostOneCase {
    std::vector<std::string> list;
    unsigned clauses;
    unsigned literals;
};

TEST_F(Cnf, AtMostOneCosts) {
    // Entries count with their repetitions. Two equal entries force the literal false; a and -a
    // always provide one true entry, so b must be false; with T twice, or with a and -a twice
    // each, two entries are always true and only an empty clause remains. In {a, T, b} each pair
    // is still written: -a, -b and (-a or -b), three clauses with four literals. Eleven entries
    // give 11 * 10 / 2 = 55 pairs.
    const AtMostOneCase cases[] = {
        {{"a", "a"}, 1, 1},
        {{"a", "-a", "b"}, 1, 1},
        {{"T", "T"}, 1, 0},
        {{"a", "a", "-a", "-a"}, 1, 0},
        {{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"}, 55, 110},
        {{"a", "b", "F"}, 1, 2},
        {{"a", "T", "b"}, 3, 4},
    };
    for (const AtMostOneCase& c : cases) {
        cnf.reset();
        cnf.addVariableGroup("x", 13);
        cnf.atMostOne(literals(c.list), cnf.groupId(0));
        EXPECT_EQ(clauses(), c.clauses) << ::testing::PrintToString(c.list);
        EXPECT_EQ(storedLiterals(), c.literals) << ::testing::PrintToString(c.list);
        // Up to these lengths the pairs are written directly, with no gate variable.
        EXPECT_EQ(cnf.numVariableGroups(), 1u) << ::testing::PrintToString(c.list);
    }
    cnf.reset();
    cnf.addVariableGroup("x", 13);
    cnf.atMostOne(literals({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}), cnf.groupId(0));
    // Twelve entries are no longer written as pairs alone, which would be 66 clauses; the encoding
    // draws ten extra variables.
    EXPECT_EQ(freshUsed(), 10u);
}

// Models of atMostOne, projected on the inputs, are the assignments with at most
// one true entry of the list (entries counted with their repetitions).
::testing::AssertionResult atMostOneMeansIt(CnfInstance& cnf, uint32_t width, const LiteralList& list) {
    // Whatever the instance held before is lost. The list may use only the first width elements,
    // since the loop below gives values to no others.
    cnf.reset();
    cnf.addVariableGroup("x", 13);
    cnf.atMostOne(list, cnf.groupId(0));
    for (uint32_t a = 0; a < (1u << width); a++) {
        unsigned trueEntries = 0;
        for (const Literal& x : list) trueEntries += evaluate(x, a);
        // The solver chooses the extra variables of the encoding, so it must find values for them
        // exactly when at most one entry is true. The first assignment that differs ends the
        // check.
        if (satisfiableUnder(cnf, width, a) != (trueEntries <= 1))
            return ::testing::AssertionFailure() << "differs at assignment " << a;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(Cnf, AtMostOneMatchesBruteForceOnRandomLists) {
    std::mt19937 random(7);
    const char* tokens[] = {"a", "b", "c", "d", "-a", "-b", "-c", "-d", "T", "F"};
    for (int round = 0; round < 150; round++) {
        std::vector<std::string> list;
        unsigned length = random() % 7;
        // Each third entry is drawn from all ten tokens, the others from the first eight, so a
        // list has at most two constants. With more, most lists would have a fixed answer. No list
        // is longer than six.
        for (unsigned i = 0; i < length; i++) list.push_back(tokens[random() % (i % 3 == 2 ? 10 : 8)]);
        EXPECT_TRUE(atMostOneMeansIt(cnf, 4, literals(list))) << ::testing::PrintToString(list);
    }
}

TEST_F(Cnf, AtMostOneChainMatchesBruteForce) {
    // These lists are long enough for the encoding with extra variables, and all 4096 and 8192
    // assignments are tried. The second list also has negated entries and another order.
    EXPECT_TRUE(atMostOneMeansIt(cnf, 12, literals({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"})));
    EXPECT_TRUE(atMostOneMeansIt(cnf, 13, literals({"-m", "l", "k", "j", "-i", "h", "g", "f", "e", "d", "c", "b", "a"})));
}

TEST_F(Cnf, RenewGroupRemovesItsClausesOnly) {
    cnf.addUnit(token("a"), cnf.groupId(0));
    cnf.addBinary(token("-a"), token("b"), cnf.groupId(1));
    cnf.addUnit(token("-b"), cnf.groupId(3));
    // The contradiction needs all three groups: a, then b by (-a or b), against -b. Renewing the
    // middle group breaks it, and the units on both sides must still hold.
    EXPECT_FALSE(cnf.solve());
    cnf.renewGroup(cnf.groupId(1));
    ASSERT_TRUE(cnf.solve());
    EXPECT_EQ(cnf.valueOf(token("a")), 1);
    EXPECT_EQ(cnf.valueOf(token("b")), 0);
    cnf.renewGroup(cnf.groupId(0));
    // Would contradict the unit a if the renewal had left it in the group.
    cnf.addUnit(token("-a"), cnf.groupId(0));
    ASSERT_TRUE(cnf.solve());
    EXPECT_EQ(cnf.valueOf(token("a")), 0);
}

TEST_F(Cnf, FailedSolveIsNotReported) {
    int level = ErrorLevel;
    cnf.addEmptyClause(g0);
    EXPECT_FALSE(cnf.solve());
    // An unsatisfiable formula is an ordinary answer, so it must not change the exit level as a
    // warning or error would.
    EXPECT_EQ(ErrorLevel, level);
}

// Enumeration.

std::set<uint32_t> anyPositions(const TernaryVectorList& result) {
    // Turns each vector into a mask with bit i set where position i is "any", which stands for a
    // true literal of the list; the other positions must hold 0. The set merges equal vectors, so
    // a caller that cares about duplicates has to compare the count as well.
    std::set<uint32_t> masks;
    for (const TernaryVector* v : result) {
        uint32_t mask = 0;
        for (uint32_t i = 0; i < v->positions(); i++) {
            if (v->isAny(i)) mask |= 1u << i;
            else EXPECT_EQ(v->valueAt(i), 0);
        }
        masks.insert(mask);
    }
    return masks;
}

TEST_F(Cnf, EnumerateMaximalEdgeCases) {
    cnf.addEmptyClause(cnf.groupId(1));
    TernaryVectorList* none = cnf.enumerateMaximal(literals({"a", "b"}), cnf.groupId(1));
    // An unsatisfiable formula gives an empty list, not a null pointer, and the caller deletes it.
    EXPECT_EQ(none->count, 0u);
    delete none;

    // Takes the empty clause away again, without which the second enumeration would find nothing
    // either.
    cnf.renewGroup(cnf.groupId(1));
    cnf.addBinary(token("a"), token("b"), g0);
    LiteralList L = literals({"a", "b"});
    // A literal without a value counts as true, so position 2 is set in the result: a, b and this
    // one give the mask 7.
    L.append(LiteralUninitialized);
    TernaryVectorList* all = cnf.enumerateMaximal(L, cnf.groupId(1));
    // Either the first model is all true, or blocking finds it next.
    EXPECT_EQ(anyPositions(*all), (std::set<uint32_t>{7}));
    // The caller owns the vectors as well as the list, and the vectors have to go first.
    all->clearOwned();
    delete all;
}

TEST_F(Cnf, EnumerateMaximalMatchesBruteForceOnRandomFormulas) {
    std::mt19937 random(99);
    const uint32_t width = 5;
    for (int round = 0; round < 200; round++) {
        cnf.reset();
        cnf.addVariableGroup("x", 13);
        std::vector<std::vector<Literal>> formula;
        unsigned n = 2 + random() % 8;
        for (unsigned k = 0; k < n; k++) {
            LiteralList clause;
            std::vector<Literal> kept;
            unsigned length = 1 + random() % 3;
            for (unsigned i = 0; i < length; i++) {
                Literal x = makeLiteral(0, random() % width, random() % 2);
                clause.append(x);
                kept.push_back(x);
            }
            cnf.addClause(clause, cnf.groupId(0));
            formula.push_back(kept);
        }
        LiteralList L;
        // Elements 0 to 5 are drawn, but clauses use only 0 to 4, so element 5 has no solver
        // variable. Repeats and complementary literals can occur, and one literal in four is
        // negated.
        for (uint32_t i = 0; i < width; i++) L.append(makeLiteral(0, random() % 6, random() % 4 == 0));

        // Brute force: the true-sets over L of all models, then the inclusion-maximal ones.
        // A literal whose variable no clause mentions has no value and counts as true.
        uint32_t mentioned = 0;
        // Follows what addClause stores: a clause with both x and -x is dropped whole, so its
        // other variables count as mentioned only if another clause has them.
        for (const auto& clause : formula) {
            uint32_t positive = 0, negative = 0;
            for (const Literal& x : clause) (x.isNegated() ? negative : positive) |= 1u << x.index;
            if (!(positive & negative)) mentioned |= positive | negative;  // tautologies are dropped
        }
        std::set<uint32_t> trueSets, expected;
        // Six variables, not five, as the list can name element 5.
        for (uint32_t a = 0; a < (1u << 6); a++) {
            bool model = true;
            for (const auto& clause : formula) {
                bool any = false;
                for (const Literal& x : clause) any |= evaluate(x, a);
                model &= any;
            }
            if (!model) continue;
            uint32_t mask = 0;
            // The test for a mention comes first: an unmentioned variable makes its literal true
            // whatever the assignment says, and its negation too.
            for (uint32_t i = 0; i < L.count; i++)
                if (!((mentioned >> L[i].index) & 1) || evaluate(L[i], a)) mask |= 1u << i;
            trueSets.insert(mask);
        }
        for (uint32_t s : trueSets) {
            bool maximal = true;
            // A set falls out if another one properly contains it. Of the masks 001, 011 and 100,
            // the first lies within the second, so 011 and 100 remain.
            for (uint32_t t : trueSets) maximal &= !(t != s && (t & s) == s);
            if (maximal) expected.insert(s);
        }

        // Progress counts every model found, 1, 2, ...: at least the maximal
        // ones, and no true set twice.
        uint64_t told = 0;
        bool inSteps = true;
        // The callback gets the running number of models, so a skipped or repeated number clears
        // inSteps for good.
        TernaryVectorList* result = cnf.enumerateMaximal(L, cnf.groupId(1), [&](uint64_t models) {
            inSteps = inSteps && models == told + 1;
            told = models;
        });
        EXPECT_EQ(anyPositions(*result), expected) << "round " << round;
        // Catches a maximal set that is listed twice, which the comparison of sets above cannot
        // see.
        EXPECT_EQ(result->count, expected.size()) << "round " << round;
        EXPECT_TRUE(inSteps) << "round " << round;
        EXPECT_GE(told, expected.size()) << "round " << round;
        EXPECT_LE(told, trueSets.size()) << "round " << round;
        result->clearOwned();
        delete result;
    }
}

}  // namespace
