/*
 * Checks that trees built from element sets share common elements correctly, and that the literals
 * standing for XORs have the right value. The first tests build trees straight from lists of sets
 * and compare shape, paths and figures. The fixture tests go through XorSetTree: xorLiteral folds
 * a request and registers its set, then emitClauses turns the registered sets into clauses and
 * empties the registry, or handSets passes them to an XorTreeFigures that measures on request.
 * Values are tested after emitClauses, since requests alone add no clauses.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>

#include "CnfTestSupport.h"
#include "sat/XorSetTree.h"
#include "sat/XorWeightMemo.h"

namespace {

// "{elements}#setIds(children)", elements and ids in their stored order.
std::string shape(const XorTreeNode& node) {
    // Children are written depth first in stored order, so the text also pins the order of
    // siblings: {1,2,3}, {1,2,4} and {5,6} must give {5,6}#2 before the node {1,2} that the first
    // two share.
    std::string text = "{";
    for (uint32_t i = 0; i < node.elements.count; i++)
        text += (i ? "," : "") + std::to_string(node.elements[i]);
    text += "}";
    for (uint32_t id : node.setIds) text += "#" + std::to_string(id);
    if (node.children.count) {
        text += "(";
        for (uint32_t i = 0; i < node.children.count; i++) text += (i ? "," : "") + shape(*node.children[i]);
        text += ")";
    }
    return text;
}

// A set's id is its position in sets. optimised counts the elements stored over all nodes,
// nonOptimised those of all sets: {1,2,3} and {1,2,3,4} store 3 + 1 = 4 elements against 3 + 4 =
// 7.
struct SetFamily {
    std::vector<std::vector<uint32_t>> sets;
    std::string shape;
    uint32_t nodes, optimised, nonOptimised;
};

// The lists are allocated here and belong to the caller, which releases them with clearOwned.
GrowableArray<ElementList*> makeSets(const std::vector<std::vector<uint32_t>>& sets) {
    GrowableArray<ElementList*> list;
    for (const auto& s : sets) {
        ElementList* elements = new ElementList();
        for (uint32_t e : s) elements->append(e);
        list.append(elements);
    }
    return list;
}

TEST(XorTree, ShapesAndWeightsOfSetFamilies) {
    const SetFamily families[] = {
        {{}, "{}", 1, 0, 0},
        {{{5, 6}}, "{}({5,6}#0)", 2, 2, 2},
        {{{1, 2}, {3, 4}}, "{}({1,2}#0,{3,4}#1)", 3, 4, 4},
        {{{1, 2, 3}, {1, 2, 3, 4}}, "{}({1,2,3}#0({4}#1))", 3, 4, 7},
        {{{1, 2, 7}, {1, 2, 8}, {1, 2, 3, 9}, {1, 2, 3, 10}},
         "{}({1,2}({7}#0,{8}#1,{3}({9}#2,{10}#3)))", 7, 7, 14},
        {{{1, 2, 3}, {1, 2, 4}, {1, 2, 5}}, "{}({1,2}({3}#0,{4}#1,{5}#2))", 5, 5, 9},
        {{{1, 2, 3}, {1, 2, 4}, {5, 6}}, "{}({5,6}#2,{1,2}({3}#0,{4}#1))", 5, 6, 8},
        {{{3, 1, 2}, {2, 1}}, "{}({1,2}#1({3}#0))", 3, 3, 5},
    };
    for (const SetFamily& f : families) {
        GrowableArray<ElementList*> sets = makeSets(f.sets);
        XorTreeNode* root = buildXorTree(sets);
        EXPECT_EQ(shape(*root), f.shape);
        XorTreeWeights w = measureXorTree(*root);
        EXPECT_EQ(w.nodes, f.nodes) << f.shape;
        EXPECT_EQ(w.optimised, f.optimised) << f.shape;
        EXPECT_EQ(w.nonOptimised, f.nonOptimised) << f.shape;
        delete root;
        sets.clearOwned();
    }
}

// Every set id sits at exactly one node, and the elements on the path to it are
// exactly that set, each once.
void collectPaths(const XorTreeNode& node, std::vector<uint32_t> path, std::vector<std::vector<uint32_t>>& found,
                  std::vector<int>& seen) {
    // path is passed by value, so what is added here reaches this node's subtree but not its
    // siblings.
    path.insert(path.end(), node.elements.begin(), node.elements.end());
    for (uint32_t id : node.setIds) {
        // A second node with the same id would overwrite found[id], so the count is needed to
        // notice it.
        seen[id]++;
        found[id] = path;
    }
    for (const XorTreeNode* child : node.children) collectPaths(*child, path, found, seen);
}

TEST(XorTree, RandomFamiliesKeepEverySetOnItsPath) {
    std::mt19937 random(2024);
    for (int round = 0; round < 300; round++) {
        // Duplicates are dropped here, so the loop runs until the family has n different sets. n
        // is 0 to 13, which includes the empty family, and each set has 2 to 7 of the elements 0
        // to 9.
        std::set<std::vector<uint32_t>> distinct;
        unsigned n = random() % 14;
        while (distinct.size() < n) {
            std::set<uint32_t> s;
            unsigned size = 2 + random() % 6;
            while (s.size() < size) s.insert(random() % 10);
            distinct.insert(std::vector<uint32_t>(s.begin(), s.end()));
        }
        std::vector<std::vector<uint32_t>> family(distinct.begin(), distinct.end());
        std::shuffle(family.begin(), family.end(), random);
        GrowableArray<ElementList*> sets = makeSets(family);
        XorTreeNode* root = buildXorTree(sets);
        EXPECT_EQ(root->elements.count, 0u);
        std::vector<std::vector<uint32_t>> found(family.size());
        std::vector<int> seen(family.size(), 0);
        collectPaths(*root, {}, found, seen);
        uint32_t total = 0;
        for (size_t k = 0; k < family.size(); k++) {
            EXPECT_EQ(seen[k], 1) << "round " << round << " set " << k;
            // A path lists elements in tree order, while family[k] came from a std::set and is
            // ascending. Sorting keeps repeats, so an element met twice on a path still fails the
            // comparison.
            std::sort(found[k].begin(), found[k].end());
            EXPECT_EQ(found[k], family[k]) << "round " << round << " set " << k;
            total += static_cast<uint32_t>(family[k].size());
        }
        XorTreeWeights w = measureXorTree(*root);
        EXPECT_EQ(w.nonOptimised, total);
        EXPECT_LE(w.optimised, total);
        delete root;
        sets.clearOwned();
    }
}

struct XorLiterals : ::testing::Test {
    CnfInstance cnf{1};
    XorSetTree* tree = nullptr;
    void SetUp() override {
        cnf.addVariableGroup("x", 8);
        tree = new XorSetTree(cnf, 0);
    }
    // The tree works on cnf, so it is deleted here, while the fixture's members still exist.
    void TearDown() override { delete tree; }
    Literal xorOf(const std::vector<std::string>& tokens) { return tree->xorLiteral(literals(tokens)); }
};

TEST_F(XorLiterals, FoldsConstantsSignsAndEqualSets) {
    EXPECT_EQ(xorOf({"a", "a"}), LiteralFalse);
    EXPECT_EQ(xorOf({"a", "-a"}), LiteralTrue);
    EXPECT_EQ(xorOf({}), LiteralFalse);
    EXPECT_EQ(xorOf({"-a"}), token("-a"));
    EXPECT_EQ(xorOf({"a", "T"}), token("-a"));
    EXPECT_EQ(xorOf({"F", "b", "F"}), token("b"));
    // Each request so far folds to a constant or a single literal, which needs no set.
    EXPECT_EQ(tree->numRegisteredSets(), 0u);
    Literal ab = xorOf({"a", "b"});
    EXPECT_FALSE(ab.isNegated());
    // The two c cancel and the order of the rest does not matter, so this is the set {a,b} again.
    EXPECT_EQ(xorOf({"b", "a", "c", "c"}), ab);
    EXPECT_EQ(xorOf({"-a", "b"}), ~ab);
    EXPECT_EQ(xorOf({"b", "T", "a", "F"}), ~ab);
    EXPECT_NE(xorOf({"a", "b", "c"}), ab);
    // Signs and constants end up in the sign of the result, so the requests above leave just {a,b}
    // and {a,b,c}.
    EXPECT_EQ(tree->numRegisteredSets(), 2u);
    EXPECT_EQ(cnf.solver().numClauses(), 0u);
}

TEST_F(XorLiterals, EmitClausesReturnsTheTreeFigures) {
    auto figures = [](const XorTreeWeights& w) {
        return std::to_string(w.nodes) + " " + std::to_string(w.optimised) + "/" + std::to_string(w.nonOptimised);
    };
    // With no sets the tree is its root alone: one node, no elements.
    EXPECT_EQ(figures(tree->emitClauses(cnf.groupId(0))), "1 0/0");
    EXPECT_EQ(cnf.solver().numClauses(), 0u);
    xorOf({"a", "b"});
    xorOf({"c", "d"});
    EXPECT_EQ(figures(tree->emitClauses(cnf.groupId(0))), "3 4/4");
    EXPECT_EQ(tree->numRegisteredSets(), 0u);
    xorOf({"a", "b", "c"});
    xorOf({"a", "b", "c", "d"});
    // The earlier sets are gone, so this tree has the root, {a,b,c} and {d}: 3 + 1 elements stored
    // for 3 + 4 requested.
    EXPECT_EQ(figures(tree->emitClauses(cnf.groupId(0))), "3 4/7");
}

// The sets handed over build their tree on the first request only, and give
// the figures of emitClauses.
TEST_F(XorLiterals, HandedSetsGiveTheFiguresOfEmitClausesWithoutClauses) {
    auto figures = [](const XorTreeWeights& w) {
        return std::to_string(w.nodes) + " " + std::to_string(w.optimised) + "/" + std::to_string(w.nonOptimised);
    };
    // The fourth request repeats the first set and {"f"} registers none. The four sets left store
    // {a,b}, {g}, {h}, {c}, {d} and {e}, which is 7 elements in 7 nodes with the root, against 3 +
    // 3 + 4 + 4 = 14.
    const std::vector<std::vector<std::string>> requests = {
        {"a", "b", "g"}, {"a", "b", "h"}, {"a", "b", "c", "d"}, {"b", "a", "g"}, {"a", "b", "c", "e"}, {"f"}};
    for (const auto& r : requests) xorOf(r);
    // Figures remembered from another test could answer without a build, and the count below would
    // not rise.
    clearXorWeights();  // no family measured before
    uint64_t built = xorTreesBuilt();
    {
        XorTreeFigures handed;
        tree->handSets(handed);
        EXPECT_EQ(tree->numRegisteredSets(), 0u);
        EXPECT_EQ(xorTreesBuilt(), built);
        EXPECT_EQ(figures(handed.weights()), "7 7/14");
        EXPECT_EQ(figures(handed.weights()), "7 7/14");
        EXPECT_EQ(xorTreesBuilt(), built + 1);
    }
    {
        XorTreeFigures unasked;  // dropped unmeasured
        for (const auto& r : requests) xorOf(r);
        tree->handSets(unasked);
    }
    EXPECT_EQ(xorTreesBuilt(), built + 1);
    EXPECT_EQ(cnf.solver().numClauses(), 0u);
    for (const auto& r : requests) xorOf(r);
    EXPECT_EQ(figures(tree->emitClauses(cnf.groupId(0))), "7 7/14");
    EXPECT_GT(cnf.solver().numClauses(), 0u);
}

TEST_F(XorLiterals, EmittedLiteralsEqualTheParityOfTheirLists) {
    std::mt19937 random(5);
    const char* tokens[] = {"a", "b", "c", "d", "e", "f", "-a", "-b", "-c", "-d", "-e", "-f", "T", "F"};
    std::vector<std::pair<std::vector<std::string>, Literal>> requests;
    for (int k = 0; k < 14; k++) {
        std::vector<std::string> list;
        unsigned length = 1 + random() % 6;
        for (unsigned i = 0; i < length; i++) list.push_back(tokens[random() % 14]);
        requests.push_back({list, xorOf(list)});
    }
    // These fixed requests make sure that sets overlap: two share {a,b,c}, and the third is that
    // very set with its sign turned.
    requests.push_back({{"a", "b", "c", "d"}, xorOf({"a", "b", "c", "d"})});
    requests.push_back({{"a", "b", "c", "e"}, xorOf({"a", "b", "c", "e"})});
    requests.push_back({{"-c", "b", "a"}, xorOf({"-c", "b", "a"})});
    tree->emitClauses(cnf.groupId(0));
    for (const auto& request : requests) {
        LiteralList list = literals(request.first);
        auto parity = [&](uint32_t a) {
            bool p = false;
            // For bools, != is XOR, so p flips at each true literal and ends as the parity.
            // Repeated literals and constants need no special case.
            for (const Literal& x : list) p = p != evaluate(x, a);
            return p;
        };
        // Width 6 covers a to f, the variables the requests draw on, so all 64 assignments are
        // tried.
        EXPECT_TRUE(definesFunction(cnf, 6, request.second, parity)) << ::testing::PrintToString(request.first);
    }
}

}  // namespace
