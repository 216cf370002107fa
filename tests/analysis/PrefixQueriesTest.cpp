/*
 * Checks the queries that run over a whole prefix or its net: grouping events by transition,
 * finding transitions without events, causal past and future, and walks through dummy transitions.
 * Results are turned into short strings of names or labels, so an expected value fixes both the
 * content and the order of a list. Several queries rewrite the list or bit set they are given, and
 * the tests hand them used containers on purpose to show that old content does not leak into the
 * result. Where two queries answer the same question, they are compared with each other as well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrefixTestSupport.h"
#include "analysis/PrefixQueries.h"

namespace {

// The set bits as numbers (index + 1), each after the letter.
std::string marked(const BitSet& marks, const char* letter) {
    // Bits 0 and 2 with the letter "e" give "e1 e3", the same form as namesOf, so a bit set and a
    // list can be compared with one expected string. The inner parentheses make a std::string
    // first; without them two character pointers would be added.
    std::string s;
    for (uint32_t i = 0; i < marks.width; i++)
        if (marks.test(i)) s += (s.empty() ? "" : " ") + (letter + std::to_string(i + 1));
    return s;
}

// Order and repeats in the numbers are kept, so a query can be given an unsorted list or one with
// duplicates.
EventList eventsNumbered(const LoadedPrefix& p, const std::vector<uint32_t>& numbers) {
    EventList list;
    for (uint32_t n : numbers) list.append(p.event(n));
    return list;
}

// k transitions, each with one event on its own initial condition; the last
// transition has no event when lastDead.
PrefixBuilder independentEvents(uint32_t k, bool lastDead) {
    PrefixBuilder b;
    for (uint32_t i = 0; i < k; i++) {
        b.description.places.push_back("p" + std::to_string(i));
        b.description.transitions.push_back("O.t" + std::to_string(i) + "+");
    }
    for (uint32_t i = 0; i < k; i++) {
        if (lastDead && i == k - 1) break;
        uint32_t e = b.event("O.t" + std::to_string(i) + "+");
        // Producer 0 stands for no producer, since event numbers start at 1; this makes the
        // condition initial.
        b.condition("p" + std::to_string(i), 0, {e});
    }
    return b;
}

TEST(EventsByTransition, GroupsInPrefixOrderAndCanLeaveOutCutOffs) {
    PrefixBuilder b;
    b.places({"p1", "p2"}).transitions({"O.a+", "O.b+", "O.c+"});
    // The events of b are numbered before and after the one of a, so groups in transition order
    // differ from plain event order.
    uint32_t e1 = b.event("O.b+"), e2 = b.event("O.a+"), e3 = b.event("O.b+"), e4 = b.event("O.b+");
    b.initial("p1", {e1, e2});
    b.condition("p2", e1, {e3});
    b.condition("p2", e3, {e4});
    b.condition("p1", e2, {});
    b.cutOff(e3, e1);
    LoadedPrefix p(b);
    GrowableArray<EventList*> groups;
    groups.append(new EventList());  // previous content is discarded
    eventsByTransition(*p.prefix, true, groups);
    ASSERT_EQ(groups.count, 3u);
    EXPECT_EQ(namesOf(*groups[0]), "e2");
    EXPECT_EQ(namesOf(*groups[1]), "e1 e3 e4");
    EXPECT_EQ(namesOf(*groups[2]), "");
    eventsByTransition(*p.prefix, false, groups);
    ASSERT_EQ(groups.count, 3u);
    // Only the cut-off e3 itself is left out. e4 stays although it consumes a condition that e3
    // produces.
    EXPECT_EQ(namesOf(*groups[1]), "e1 e4");
    groups.clearOwned();
}

TEST(DeadTransitions, MarksExactlyTheTransitionsWithoutEvents) {
    // The sizes lie around multiples of 8 and 64, where an error in packing the bits would appear.
    // With k = 1 and lastDead the prefix has no events at all.
    for (uint32_t k : {1u, 7u, 8u, 9u, 17u, 64u, 65u}) {
        for (bool lastDead : {false, true}) {
            LoadedPrefix p(independentEvents(k, lastDead));
            BitSet dead;
            deadTransitions(*p.prefix, dead);
            ASSERT_EQ(dead.width, k);
            for (uint32_t i = 0; i < dead.storageWords(); i++) {
                // Comparing whole words also proves that the bits past the width are zero. For k =
                // 65 the dead transition has index 64, so word 1 must be 1 and word 0 must be 0;
                // for k = 64 it is bit 63 of word 0, which needs the 64-bit constant.
                uint64_t expected = lastDead && (k - 1) >> 6 == i ? 1ull << ((k - 1) & 63) : 0;
                EXPECT_EQ(dead.words[i], expected) << "k=" << k << " word " << i;
            }
        }
    }
}

TEST(DeadTransitions, CutOffEventsCountAsOccurrences) {
    LoadedPrefix p(conflictPrefix());
    BitSet dead;
    deadTransitions(*p.prefix, dead);
    EXPECT_EQ(marked(dead, "t"), "t8");  // O.n+, the only one without events
}

struct ClosureCase {
    // Event numbers, in an order that need not be sorted; both closures contain the input events
    // themselves.
    std::vector<uint32_t> input;
    const char* past;
    const char* future;
};

TEST(CausalClosures, PastAndFutureOfEventSets) {
    const ClosureCase cases[] = {
        {{}, "", ""},
        {{5}, "e5", "e5"},
        {{7}, "e1 e3 e7", "e7"},
        {{1}, "e1", "e1 e3 e7"},
        {{6, 3}, "e1 e2 e3 e4 e6", "e3 e6 e7"},
        {{4, 2}, "e2 e4", "e2 e4 e6"},
        {{7, 1, 7}, "e1 e3 e7", "e1 e3 e7"},
    };
    LoadedPrefix p(conflictPrefix());
    BitSet marks;
    // One bit set serves both queries and all cases, so each call must reset it. For input 7 the
    // past sets e1, e3 and e7, and the future that follows must leave e7 alone.
    for (const ClosureCase& c : cases) {
        EventList past = eventsNumbered(p, c.input);
        localConfiguration(*p.prefix, past, marks);
        EXPECT_EQ(namesOf(past), c.past);
        EXPECT_EQ(marked(marks, "e"), c.past);
        // The first query has extended its list in place, so the future has to start from a fresh
        // copy of the input.
        EventList future = eventsNumbered(p, c.input);
        causalFuture(*p.prefix, future, marks);
        EXPECT_EQ(namesOf(future), c.future);
        EXPECT_EQ(marked(marks, "e"), c.future);
    }
}

// Dummies and their successors (arcs come from each transition's event):
//   d.a -> p1, p2;  p1 -> d.b -> p3;  p2 -> d.c -> p4;  p3, p4 -> O.x+ -> p5 -> i.y+
//   d.loop -> p7 -> d.loop;  d.e -> p5
//   d.p -> q1 -> d.q -> q0, p3, p4;  q0 -> d.p
PrefixBuilder dummyPrefix() {
    PrefixBuilder b;
    b.places({"q0", "q1", "p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8"})
        .transitions({"d.a", "d.b", "d.c", "O.x+", "i.y+", "d.loop", "d.e", "d.p", "d.q"});
    uint32_t a = b.event("d.a"), db = b.event("d.b"), dc = b.event("d.c"), x = b.event("O.x+");
    uint32_t y = b.event("i.y+"), loop = b.event("d.loop"), de = b.event("d.e");
    uint32_t dp = b.event("d.p"), dq = b.event("d.q");
    b.initial("p0", {a});
    b.condition("p1", a, {db});
    b.condition("p2", a, {dc});
    b.condition("p3", db, {x});
    b.condition("p4", dc, {x});
    b.condition("p5", x, {y});
    b.condition("p6", y, {});
    b.initial("p7", {loop});
    b.condition("p7", loop, {});
    b.initial("p8", {de});
    // This condition has no consumer, yet d.e leads to i.y+: arcs belong to the place, and y
    // consumes another condition of p5. The cycles through p7 and q0 close in the same way.
    b.condition("p5", de, {});
    b.initial("q0", {dp});
    b.condition("q1", dp, {dq});
    b.condition("q0", dq, {});
    b.condition("p3", dq, {});
    b.condition("p4", dq, {});
    return b;
}

TEST(PostPostSet, SortedWithoutDuplicates) {
    LoadedPrefix p(dummyPrefix());
    TransitionList result = p.transitions("i.y+");  // previous content is discarded
    postPostSet(p.transition("d.q"), result);
    // O.x+ is reached through both p3 and p4 but is listed once. It comes before d.p because the
    // order is that of the transitions in the net.
    EXPECT_EQ(labelsOf(result), "O.x+ d.p");
    postPostSet(p.transition("d.a"), result);
    EXPECT_EQ(labelsOf(result), "d.b d.c");
    // The only output place of i.y+ is p6, which nothing consumes, so the earlier result must be
    // replaced by an empty one.
    postPostSet(p.transition("i.y+"), result);
    EXPECT_EQ(labelsOf(result), "");
}

TEST(DummyClosure, FollowsDummiesOnceEach) {
    struct Case {
        const char* input;
        const char* closure;
        bool reachesInput;
    };
    const Case cases[] = {
        {"O.x+", "O.x+", false},  // an output followed by an input
        {"i.y+", "i.y+", true},
        {"d.loop", "", false},    // leads only back to itself
        {"d.a", "O.x+", false},   // two dummies leading to the same transition
        {"d.p", "O.x+", false},   // a dummy cycle with an exit
        {"d.e", "i.y+", true},
        {"i.y+ d.a d.e O.x+ d.loop", "O.x+ i.y+", true},
        {"", "", false},
    };
    LoadedPrefix p(dummyPrefix());
    for (const Case& c : cases) {
        TransitionList list = p.transitions(c.input);
        // This query must run before dummyClosure, which replaces the dummies in the list by the
        // transitions they lead to.
        EXPECT_EQ(reachesInput(list, p.net()), c.reachesInput) << c.input;
        EXPECT_EQ(labelsOf(list), labelsOf(p.transitions(c.input))) << "argument changed";
        dummyClosure(list, p.net());
        EXPECT_EQ(labelsOf(list), c.closure) << c.input;
    }
}

// The whole-net walk must agree with the per-list query on every transition:
// through chains and cycles of dummies, never through an output.
TEST(TransitionsReachingInput, AgreesWithReachesInput) {
    PrefixBuilder deep;
    deep.places({"p0", "p1", "p2", "p3", "p4", "p5"})
        .transitions({"d.u", "d.v", "i.z+", "d.w", "O.o+", "d.c1", "d.c2"});
    uint32_t u = deep.event("d.u"), v = deep.event("d.v"), z = deep.event("i.z+"), w = deep.event("d.w");
    uint32_t o = deep.event("O.o+"), c1 = deep.event("d.c1"), c2 = deep.event("d.c2");
    deep.initial("p0", {u});
    deep.condition("p1", u, {v});
    deep.condition("p2", v, {z});
    deep.initial("p3", {w});
    deep.condition("p4", w, {o});
    // O.o+ does lead to i.z+, but the walk must stop at an output, so neither it nor d.w before it
    // may count as reaching an input.
    deep.condition("p2", o, {});
    deep.initial("p5", {c1});
    // d.c1 and d.c2 form a cycle through p0 and p5, and d.c1 can reach the input only by way of
    // another dummy. A walk that settles a transition while the cycle is still open could miss it.
    deep.condition("p0", c1, {c2});
    deep.condition("p5", c2, {});
    deep.condition("p2", c2, {});
    struct Case {
        PrefixBuilder net;
        const char* reaching;
    };
    const Case cases[] = {
        {dummyPrefix(), "i.y+ d.e"},
        {deep, "d.u d.v i.z+ d.c1 d.c2"},
    };
    for (const Case& c : cases) {
        LoadedPrefix p(c.net);
        BitSet reaching;
        transitionsReachingInput(p.net(), reaching);
        TransitionList got;
        for (uint32_t i = 0; i < p.net().transitionCount(); i++) {
            Transition* t = p.net().transition(i);
            TransitionList single;
            single.append(t);
            EXPECT_EQ(reaching.test(i), reachesInput(single, p.net())) << t->label;
            if (reaching.test(i)) got.append(t);
        }
        EXPECT_EQ(labelsOf(got), c.reaching);
    }
}

TEST(UniqueList, AppendsEachTransitionOnceInArrivalOrder) {
    LoadedPrefix p(dummyPrefix());
    UniqueList u(p.net());
    // Members are indexed by transition number, which starts at 1, hence the extra bit; bit 0
    // stays clear.
    EXPECT_EQ(u.members.width, p.net().transitionCount() + 1);
    u.add(p.transitions("d.q d.a d.q"));
    u.add(p.transitions("d.a d.b d.q"));
    EXPECT_EQ(labelsOf(u.list), "d.q d.a d.b");
    for (uint32_t n = 0; n <= p.net().transitionCount(); n++) {
        bool member = n == p.transition("d.q")->number || n == p.transition("d.a")->number ||
                      n == p.transition("d.b")->number;
        EXPECT_EQ(u.members.test(n), member) << n;
    }
    EXPECT_TRUE(u.contains(p.transition("d.b")));
    EXPECT_FALSE(u.contains(p.transition("O.x+")));
}

}  // namespace
