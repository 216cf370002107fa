#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ReferenceXorTreeBuilder.h"
#include "sat/XorSetTree.h"

namespace {

typedef std::vector<std::vector<uint32_t>> Family;

// "{elements}#setIds(children)", elements and ids in their stored order.
void appendShape(const XorTreeNode& node, std::string& text) {
    text += "{";
    for (uint32_t i = 0; i < node.elements.count; i++) text += (i ? "," : "") + std::to_string(node.elements[i]);
    text += "}";
    for (uint32_t id : node.setIds) text += "#" + std::to_string(id);
    if (!node.children.count) return;
    text += "(";
    for (uint32_t i = 0; i < node.children.count; i++) {
        if (i) text += ",";
        appendShape(*node.children[i], text);
    }
    text += ")";
}

// The position of a set in the family is the id that the expected shapes use. The builder gets the
// lists by const reference; they stay owned here and are released after the tree is deleted.
std::string shapeOf(const Family& family, XorTreeNode* (*build)(const GrowableArray<ElementList*>&)) {
    GrowableArray<ElementList*> sets;
    for (const auto& s : family) {
        ElementList* elements = new ElementList();
        for (uint32_t e : s) elements->append(e);
        sets.append(elements);
    }
    XorTreeNode* root = build(sets);
    std::string text;
    appendShape(*root, text);
    delete root;
    sets.clearOwned();
    return text;
}

XorTreeNode* buildChosen(const GrowableArray<ElementList*>& sets) { return buildXorTree(sets); }
// The path argument does not fit the one-argument pointer type of shapeOf, so each path has its
// own wrapper.
XorTreeNode* buildSparse(const GrowableArray<ElementList*>& sets) { return buildXorTree(sets, XorTreePath::Sparse); }
XorTreeNode* buildPairTable(const GrowableArray<ElementList*>& sets) {
    return buildXorTree(sets, XorTreePath::PairTable);
}
XorTreeNode* buildLookup(const GrowableArray<ElementList*>& sets) { return buildXorTree(sets, XorTreePath::Lookup); }

std::string shapeOf(const Family& family) { return shapeOf(family, buildChosen); }

TEST(XorTreeBuilder, ElementsAcrossWordBoundaries) {
    // In the first case both sets hold 63 and 64, which become an inner node above the leftovers
    // 65 and 66. In the third each pair of sets shares one element, yet a set has one place in the
    // tree: 0 and 1 meet under 128, and 2 stays whole. In the fourth, set 0 lies inside set 1, so
    // the inner node itself carries #0.
    const struct {
        Family sets;
        const char* shape;
    } cases[] = {
        {{{63, 64, 65}, {63, 64, 66}}, "{}({63,64}({65}#0,{66}#1))"},
        {{{0, 64, 128, 192}, {0, 64, 128, 193}, {1, 2}}, "{}({1,2}#2,{0,64,128}({192}#0,{193}#1))"},
        {{{127, 128}, {128, 129}, {127, 129}}, "{}({127,129}#2,{128}({127}#0,{129}#1))"},
        {{{200, 3}, {3, 64, 200}}, "{}({3,200}#0({64}#1))"},
        {{{0, 63}, {64, 127}}, "{}({0,63}#0,{64,127}#1)"},
        {{{0, 63}, {63, 64}}, "{}({63}({0}#0,{64}#1))"},
        {{{5, 128}, {128, 6}, {7, 8}}, "{}({7,8}#2,{128}({5}#0,{6}#1))"},
    };
    for (const auto& c : cases) EXPECT_EQ(shapeOf(c.sets), c.shape);
}

// Heavily overlapping families: half the sets are thinned copies of earlier
// ones with a few extra elements. The generator uses the raw engine output only,
// so the families are the same on every platform.
Family randomFamily(std::mt19937& random, uint32_t range, uint32_t maxSets, uint32_t maxSize) {
    std::set<std::vector<uint32_t>> distinct;
    Family seeds, family;
    uint32_t n = random() % (maxSets + 1);
    // Rejected candidates use up tries too, so the loop ends even when new distinct sets run out;
    // the family is then smaller than n.
    for (uint32_t tries = 0; family.size() < n && tries < 20 * n; tries++) {
        std::set<uint32_t> s;
        if (!seeds.empty() && random() % 2) {
            for (uint32_t e : seeds[random() % seeds.size()])
                if (random() % 4) s.insert(e);
            for (uint32_t k = random() % 4; k > 0; k--) s.insert(random() % range);
        } else {
            // Gives 2 to maxSize elements. maxSize must be at least 2 and at most range, or the
            // loop below cannot collect enough distinct elements.
            uint32_t size = 2 + random() % (maxSize - 1);
            while (s.size() < size) s.insert(random() % range);
        }
        std::vector<uint32_t> v(s.begin(), s.end());
        if (v.size() < 2 || !distinct.insert(v).second) continue;
        if (random() % 3 == 0) seeds.push_back(v);
        // std::shuffle could not replace this loop: its use of the engine differs between standard
        // libraries, and the digests would differ with it.
        for (size_t i = v.size(); i > 1; i--) std::swap(v[i - 1], v[random() % i]);  // unsorted input
        family.push_back(v);
    }
    return family;
}

uint64_t fnv1a(const std::string& text, uint64_t h) {
    for (unsigned char ch : text) h = (h ^ ch) * 1099511628211ull;
    return h;
}

// The digests pin the trees of the list-based construction: the choice of
// subsets, the tie-breaking and the order of children and set ids.
TEST(XorTreeBuilder, RandomFamiliesBuildTheRecordedTrees) {
    const struct {
        uint32_t range, maxSets, maxSize, rounds;
        uint64_t digest;
    } regimes[] = {
        {10, 14, 7, 100, 0xBDAA67ACA3554CD1ull},
        {70, 40, 30, 60, 0x35CBB47786C386BEull},
        {200, 150, 80, 20, 0x65C230B4B8483B3Full},
        {8, 120, 8, 20, 0x5DC6BB946AB69228ull},
    };
    // Shared by the regimes: changing the rounds or limits of one also changes the digests of
    // those after it.
    std::mt19937 random(2025);
    for (const auto& g : regimes) {
        uint64_t digest = 1469598103934665603ull;
        // The line break marks where a tree ends, so the digest covers the boundaries between
        // trees as well.
        for (uint32_t round = 0; round < g.rounds; round++)
            digest = fnv1a(shapeOf(randomFamily(random, g.range, g.maxSets, g.maxSize)) + "\n", digest);
        EXPECT_EQ(digest, g.digest) << "range " << g.range << " up to " << g.maxSets << " sets";
    }
}

// Each path of the builder against the earlier construction, tree for tree, on
// dense and sparse families, with nested sets and sets that share one element.
TEST(XorTreeBuilder, EveryPathBuildsTheTreesOfTheEarlierConstruction) {
    const struct {
        const char* name;
        XorTreeNode* (*build)(const GrowableArray<ElementList*>&);
    } paths[] = {{"chosen", buildChosen}, {"sparse", buildSparse}, {"pair table", buildPairTable},
                 {"lookup", buildLookup}};
    const struct {
        uint32_t range, maxSets, maxSize, rounds;
    } regimes[] = {
        {10, 14, 7, 150}, {70, 40, 30, 60}, {200, 150, 80, 15}, {8, 120, 8, 15},
        {300, 200, 4, 15}, {1000, 300, 3, 10}, {130, 250, 40, 5},
    };
    std::mt19937 random(77);
    for (const auto& g : regimes)
        for (uint32_t round = 0; round < g.rounds; round++) {
            Family family = randomFamily(random, g.range, g.maxSets, g.maxSize);
            // shapeOf makes new lists for each call, so no builder sees what another one did to
            // its input.
            std::string expected = shapeOf(family, buildXorTreeReference);
            for (const auto& p : paths)
                ASSERT_EQ(shapeOf(family, p.build), expected)
                    << p.name << " path, range " << g.range << ", round " << round << ", " << family.size() << " sets";
        }
}

// The pair table holds 16-bit ids; when the records outgrow them, the lookup by
// content takes over: within the scan in the first family (nearly every one of
// its 87,990 pairs meets in an intersection of its own), within the steps in
// the second.
TEST(XorTreeBuilder, PairTableGivesWayToLookupPastSixteenBitIds) {
    const struct {
        uint32_t sets, size, seed;
    } cases[] = {{420, 60, 5}, {364, 40, 2588}};
    for (const auto& c : cases) {
        std::mt19937 random(c.seed);
        Family family;
        for (uint32_t k = 0; k < c.sets; k++) {
            std::set<uint32_t> s;
            while (s.size() < c.size) s.insert(random() % 300);
            family.emplace_back(s.begin(), s.end());
        }
        EXPECT_EQ(shapeOf(family, buildPairTable), shapeOf(family, buildLookup)) << c.sets << " sets";
    }
}

// More builds at once than may hold a pair table: those that find none free
// take the lookup path and build the tree of a build alone.
TEST(XorTreeBuilder, BuildsBeyondTheTablesInFlightBuildTheSameTree) {
    std::mt19937 random(31);
    Family family;  // dense: every pair meets, so each build asks for a table
    for (uint32_t k = 0; k < 300; k++) {
        std::set<uint32_t> s;
        while (s.size() < 40) s.insert(random() % 64);
        family.emplace_back(s.begin(), s.end());
    }
    std::string alone = shapeOf(family);
    std::vector<std::string> shapes(12);
    std::vector<std::thread> threads;
    for (std::string& shape : shapes) threads.emplace_back([&family, &shape] { shape = shapeOf(family); });
    for (std::thread& t : threads) t.join();
    for (const std::string& shape : shapes) EXPECT_EQ(shape, alone);
}

}  // namespace
