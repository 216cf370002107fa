/*
 * Builds small prefixes by hand, derives the concurrency relation between transitions from their
 * events, and compares it with expected text written out in full. The prefixes take one path: a
 * builder is loaded, a CausalIndex is made from the loaded prefix, and the relation is made from
 * that index. Neighbour lists, degrees, edge count and the pairwise test are separate ways to ask
 * the relation the same thing, so they are checked against one another. The explorer is also
 * driven directly, event by event, to pin down the statuses it reports.
 */
#include <gtest/gtest.h>

#include <string>

#include "PrefixTestSupport.h"
#include "analysis/ConcurrencyRelation.h"

namespace {

// "label: neighbour neighbour; label: ..." in node order.
std::string relationText(const ConcurrencyRelation& r) {
    // A node without neighbours still leaves its label and colon, so "O.n+:" in an expected text
    // asserts an empty list, not an absent node.
    std::string s;
    for (const ConcurrencyNode* node : r.nodes) {
        if (!s.empty()) s += "; ";
        s += node->transition->label + ":";
        GrowableArray<ConcurrencyNode*> near;
        r.neighboursOf(node->index, near);
        for (const ConcurrencyNode* n : near) s += " " + n->transition->label;
    }
    return s;
}

// e1 and e2 of t on separate initial conditions, e3 of u beside them.
PrefixBuilder autoConcurrentPrefix() {
    // The events of t share no condition and neither precedes the other, so t must become its own
    // neighbour.
    PrefixBuilder b;
    b.places({"p1", "p2", "p3"}).transitions({"O.t+", "O.u+"});
    uint32_t e1 = b.event("O.t+"), e2 = b.event("O.t+"), e3 = b.event("O.u+");
    b.initial("p1", {e1});
    b.initial("p2", {e2});
    b.initial("p3", {e3});
    return b;
}

// Two events of t in sequence and two of u in conflict: no self-neighbours.
PrefixBuilder repeatedPrefix() {
    PrefixBuilder b;
    b.places({"p1", "p2"}).transitions({"O.t+", "O.u+"});
    uint32_t e1 = b.event("O.t+"), e2 = b.event("O.t+"), e3 = b.event("O.u+"), e4 = b.event("O.u+");
    b.initial("p1", {e1});
    b.condition("p1", e1, {e2});
    b.initial("p2", {e3, e4});
    return b;
}

// a is concurrent only with the event of b, a cut-off; c is in conflict with a.
PrefixBuilder cutOffPrefix() {
    PrefixBuilder b;
    b.places({"p1", "p2", "p3"}).transitions({"O.a+", "O.b+", "O.c+"});
    uint32_t e1 = b.event("O.a+"), e2 = b.event("O.b+"), e3 = b.event("O.c+");
    b.initial("p1", {e1, e3});
    b.initial("p2", {e2});
    b.condition("p3", e1, {});
    b.cutOff(e2, 0);
    return b;
}

// Without events nothing can be concurrent, yet each transition must still get a node with an
// empty list.
PrefixBuilder eventlessPrefix() {
    PrefixBuilder b;
    b.places({"p1"}).transitions({"O.a+", "i.b+", "d.c"});
    b.initial("p1", {});
    return b;
}

struct RelationCase {
    const char* name;
    PrefixBuilder (*build)();
    const char* relation;
    // The half is rounded down. A self-neighbour adds one to the sum where a pair adds two: lists
    // of 2 and 1 give 3 / 2 = 1.
    uint32_t edges;  // half the sum of the list lengths
};

TEST(ConcurrencyRelation, NeighbourListsAndSize) {
    const RelationCase cases[] = {
        {"conflict excludes the causal future", conflictPrefix,
         "O.a+: O.w+; O.b+: O.w+; O.y+: O.w+; O.z+: O.w+; O.w+: O.a+ O.b+ O.y+ O.z+ O.v+ O.x+; "
         "O.v+: O.w+; O.x+: O.w+; O.n+:",
         6},
        {"auto-concurrency, odd sum halved", autoConcurrentPrefix, "O.t+: O.t+ O.u+; O.u+: O.t+",
         1},
        {"sequence and conflict of one transition", repeatedPrefix, "O.t+: O.u+; O.u+: O.t+",
         1},
        {"cut-off events take part", cutOffPrefix, "O.a+: O.b+; O.b+: O.a+ O.c+; O.c+: O.b+",
         2},
        {"no events", eventlessPrefix, "O.a+:; i.b+:; d.c:", 0},
    };
    for (const RelationCase& c : cases) {
        LoadedPrefix p(c.build());
        CausalIndex index(*p.prefix);
        ConcurrencyRelation relation(index);
        EXPECT_EQ(relation.nodes.count, p.net().transitionCount()) << c.name;
        EXPECT_EQ(relation.edgeCount(), c.edges) << c.name;
        EXPECT_EQ(relationText(relation), c.relation) << c.name;
        // A node's index must be its transition's position in the net, and nodeOf must lead back
        // to the very same node object.
        for (const ConcurrencyNode* node : relation.nodes) {
            EXPECT_EQ(node->transition, p.net().transition(node->index)) << c.name;
            EXPECT_EQ(relation.nodeOf(node->transition), node) << c.name;
        }
    }
}

TEST(ConcurrencyRelation, AdjacencyTestFindsExactlyTheListedNodes) {
    LoadedPrefix p(conflictPrefix());
    CausalIndex index(*p.prefix);
    ConcurrencyRelation relation(index);
    for (const ConcurrencyNode* a : relation.nodes) {
        GrowableArray<ConcurrencyNode*> near;
        relation.neighboursOf(a->index, near);
        EXPECT_EQ(relation.degree(a->index), near.count);
        // The inner loop includes a itself, so the pairwise test is also held to the absence of
        // self-neighbours.
        for (const ConcurrencyNode* b : relation.nodes) {
            bool listed = false;
            for (const ConcurrencyNode* n : near) listed = listed || n == b;
            EXPECT_EQ(relation.concurrent(a->index, b->index), listed) << a->index << " " << b->index;
        }
    }
}

// One explorer used for several events in turn: each result is independent of
// the previous one. '+' local configuration, '-' conflict or future, '0' concurrent.
TEST(ConcurrencyExplorer, StatusesPerEventAfterSuccessiveExplorations) {
    struct Case {
        uint32_t y;
        const char* statuses;
    };
    // Event 3 comes first and last, so statuses left over from exploring 1, 5 and 6 would show up
    // as a difference. In its row e1 and e3 are the local configuration, only e5 is concurrent,
    // and e7 gets '-' because it follows e3.
    const Case cases[] = {{3, "+-+-0--"}, {1, "+---0--"}, {5, "0000+00"}, {6, "-+-+0+-"}, {3, "+-+-0--"}};
    LoadedPrefix p(conflictPrefix());
    ConcurrencyExplorer explorer(*p.prefix);
    for (const Case& c : cases) {
        explorer.explore(p.event(c.y));
        std::string s;
        // Statuses are read by position from 0, while c.y is an event number counted from 1.
        for (uint32_t i = 0; i < p.prefix->eventCount(); i++) {
            int16_t status = explorer.eventStatus(i);
            s += status > 0 ? '+' : status < 0 ? '-' : '0';
        }
        EXPECT_EQ(s, c.statuses) << "e" << c.y;
    }
}

}  // namespace
