/*
 * Checks the SAT back-ends against independent answers while clause groups come and go. The first
 * test drives each engine directly and keeps its own copy of the clauses in force, so brute force
 * over 7 variables gives the right answer after a change; the second has 40 variables, too many
 * for that, and compares two engines with each other. Satisfiable answers are also checked by
 * evaluating the model. The generators have fixed seeds, so a failing round and step can be
 * repeated.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "sat/CnfInstance.h"
#include "sat/SolverFactory.h"

// Random formulas in random groups, with groups deleted and refilled between
// solves: every back-end must answer as brute force over the stored clauses does.

namespace {

// Brute force tries at most 2^7 = 128 assignments per solve, cheap enough for 200 rounds of 40
// steps.
const int Variables = 7;

// Literals are 2v for variable v and 2v + 1 for its negation, with variables counted from 1. The
// group is the id the clause was added under, and decides when the copy drops it.
struct StoredClause {
    std::vector<int> literals;
    int group;
};

bool bruteForceSatisfiable(const std::vector<StoredClause>& clauses) {
    for (unsigned a = 0; a < (1u << Variables); a++) {
        bool all = true;
        for (const StoredClause& c : clauses) {
            // Stays false for an empty clause, so a single one makes every assignment fail.
            bool any = false;
            for (int l : c.literals) {
                // Variable v is bit v - 1 of a: literal 5 is the negation of variable 2, true when
                // bit 1 is 0.
                bool value = (a >> ((l >> 1) - 1)) & 1;
                any |= (l & 1) ? !value : value;
            }
            if (!any) { all = false; break; }
        }
        if (all) return true;
    }
    return false;
}

bool modelSatisfies(SatSolver& solver, const std::vector<StoredClause>& clauses) {
    for (const StoredClause& c : clauses) {
        bool any = false;
        // Compares with the exact value the literal needs, so a variable the solver left without a
        // value satisfies neither of its literals.
        for (int l : c.literals) any |= solver.value(l >> 1) == ((l & 1) ? 0 : 1);
        if (!any) return false;
    }
    return true;
}

class BackEndAgreement : public ::testing::TestWithParam<unsigned> {};

TEST_P(BackEndAgreement, AnswersLikeBruteForceUnderGroupChanges) {
    std::mt19937 random(12345);
    for (int round = 0; round < 200; round++) {
        std::unique_ptr<SatSolver> solver(createSatSolver(GetParam()));
        ASSERT_TRUE(solver);
        int groups[4];
        for (int& g : groups) g = solver->allocateGroup();
        for (int v = 1; v <= Variables; v++) {
            solver->newVariable(false);
            solver->setFrozen(v, true);
        }
        std::vector<StoredClause> clauses;
        for (int step = 0; step < 40; step++) {
            // Of ten outcomes seven add a clause, two delete a group and one changes nothing, so
            // that the formula is solved again as it stands.
            unsigned action = random() % 10;
            if (action < 7) {
                unsigned length = random() % 10 == 0 ? 0 : 1 + random() % 4;
                StoredClause c{{}, groups[random() % 4]};
                for (unsigned i = 0; i < length; i++)
                    c.literals.push_back(2 * (1 + static_cast<int>(random() % Variables)) + static_cast<int>(random() % 2));
                // An empty clause keeps the formula unsatisfiable until its group is deleted,
                // which would hide other errors. Skipping half of them leaves about one addition
                // in twenty, and skips the solve of that step too.
                if (length == 0 && random() % 2) continue;  // keep empty clauses rare
                solver->addClause(static_cast<unsigned>(c.literals.size()), c.literals.data(), c.group);
                clauses.push_back(c);
            } else if (action < 9) {
                int k = static_cast<int>(random() % 4);
                solver->deleteGroup(groups[k]);
                // The copy must lose the group's clauses before the slot gets its new id: ids are
                // reused, and old clauses under the same id would seem to be in force still.
                std::vector<StoredClause> kept;
                for (const StoredClause& c : clauses)
                    if (c.group != groups[k]) kept.push_back(c);
                clauses = kept;
                groups[k] = solver->allocateGroup();
            }
            bool expected = bruteForceSatisfiable(clauses);
            SolveResult result = solver->solve();
            ASSERT_EQ(result, expected ? SolveSatisfiable : SolveUnsatisfiable) << "round " << round << " step " << step;
            if (expected) {
                ASSERT_TRUE(modelSatisfies(*solver, clauses)) << "round " << round << " step " << step;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, BackEndAgreement, ::testing::Values(1u, 2u));

// Formulas near the satisfiability threshold, too large for brute force: both
// engines must agree on every answer, and every model must satisfy the clauses.
TEST(BackEndAgreement, BothEnginesAnswerAlikeOnRandomThreeSat) {
    std::mt19937 random(777);
    const uint32_t width = 40;
    CnfInstance first(1), second(2);
    for (int round = 0; round < 30; round++) {
        CnfInstance* both[] = {&first, &second};
        for (CnfInstance* cnf : both) {
            cnf->reset();
            cnf->addVariableGroup("x", width);
        }
        std::vector<std::vector<Literal>> base, extra;
        // Each clause is drawn once and then given to both instances, so they hold the same
        // formula whatever order the draws inside makeLiteral's arguments are made in.
        auto randomClause = [&]() {
            std::vector<Literal> clause;
            for (int i = 0; i < 3; i++) clause.push_back(makeLiteral(0, random() % width, random() % 2));
            return clause;
        };
        auto add = [&](const std::vector<Literal>& clause, uint32_t k) {
            LiteralList list;
            for (const Literal& a : clause) list.append(a);
            // The group id is asked of each instance in turn, as each has its own solver and its
            // own groups.
            for (CnfInstance* cnf : both) cnf->addClause(list, cnf->groupId(k));
        };
        // The base goes to a group that is not lasting: lasting group 1, renewed
        // below, may then hold its long clauses in the engine alone.
        for (int i = 0; i < 120; i++) {
            base.push_back(randomClause());
            add(base.back(), 3);
        }
        for (int step = 0; step < 6; step++) {
            if (step % 3 == 2) {
                // Runs at steps 2 and 5. Until then clauses only pile up, so an unsatisfiable
                // answer stays; the renewal can make the formula satisfiable again and shows
                // whether the old clauses have really left. The extra clauses reach at most three
                // steps' worth, 15 long ones and 6 units.
                for (CnfInstance* cnf : both) cnf->renewGroup(cnf->groupId(1));
                extra.clear();
            }
            for (int i = 0; i < 5; i++) {
                extra.push_back(randomClause());
                add(extra.back(), 1);
            }
            for (int i = 0; i < 2; i++) {
                std::vector<Literal> unit{makeLiteral(0, random() % width, random() % 2)};
                extra.push_back(unit);
                add(unit, 1);
            }
            bool answer = first.solve();
            ASSERT_EQ(second.solve(), answer) << "round " << round << " step " << step;
            // Without a model there is nothing to evaluate, but the later steps still run on the
            // same instances.
            if (!answer) continue;
            for (CnfInstance* cnf : both) {
                for (const auto* clauses : {&base, &extra}) {
                    for (const auto& clause : *clauses) {
                        bool satisfied = false;
                        for (const Literal& a : clause) satisfied |= cnf->valueOf(a) == 1;
                        ASSERT_TRUE(satisfied) << "round " << round << " step " << step;
                    }
                }
            }
        }
    }
}

}  // namespace
