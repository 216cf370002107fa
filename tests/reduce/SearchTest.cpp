#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PrefixTestSupport.h"
#include "reduce/FindReductions.h"
#include "reduce/ReductionSearch.h"

namespace {

// The events named, in order, as a chain: each consumes what the one before
// produced, so the local configuration of the last is all of them. Event
// names: 1 and 2 of t, 3 and 4 of s, 5 and 6 of r.
PrefixBuilder chainOf(const std::vector<uint32_t>& names) {
    static const char* const transitionOf[] = {"", "O.t+", "O.t+", "O.s+", "O.s+", "O.r+", "O.r+"};
    PrefixBuilder b;
    b.places({"p"}).transitions({"O.t+", "O.s+", "O.r+"});
    std::vector<uint32_t> events;
    for (uint32_t n : names) events.push_back(b.event(transitionOf[n]));
    b.initial("p", {events[0]});
    for (size_t k = 0; k < events.size(); k++) {
        if (k + 1 < events.size()) b.condition("p", events[k], {events[k + 1]});
        else b.condition("p", events[k], {});
    }
    return b;
}

struct ParityCase {
    const char* what;
    std::vector<uint32_t> configuration;  // event names, see chainOf
    std::vector<const char*> candidates;
    bool pi;
    std::vector<uint32_t> odd;  // positions of Q(K)
};

TEST(CountParities, TogglesPerCandidateAndForTOnlyWhenTIsNoCandidate) {
    const ParityCase cases[] = {
        {"no event of t or of a candidate", {5}, {"O.s+"}, false, {}},
        {"one event of t", {1}, {"O.s+"}, true, {}},
        {"two events of t cancel", {1, 2, 3}, {"O.s+"}, false, {0}},
        {"two events of a candidate cancel", {1, 3, 4, 5}, {"O.s+", "O.r+"}, true, {1}},
        {"t as candidate counts in Q, never in pi", {1, 3}, {"O.t+", "O.s+"}, false, {0, 1}},
        {"t twice as candidate", {1, 2, 3}, {"O.t+", "O.s+"}, false, {1}},
        {"other transitions are ignored", {5, 6, 3}, {"O.s+"}, false, {0}},
    };
    const uint32_t group = 3;
    for (const ParityCase& c : cases) {
        LoadedPrefix p(chainOf(c.configuration));
        CausalIndex index(*p.prefix);
        std::vector<ConcurrencyNode> nodes(c.candidates.size());
        GrowableArray<ConcurrencyNode*> candidates;
        for (size_t i = 0; i < nodes.size(); i++) {
            nodes[i].transition = p.transition(c.candidates[i]);
            nodes[i].index = nodes[i].transition->number - 1;
            candidates.append(&nodes[i]);
        }
        const Event* last = p.prefix->event(p.prefix->eventCount() - 1);
        LiteralList odd;
        odd.append(LiteralTrue);  // emptied first
        EXPECT_EQ(countParities(index, last, p.transition("O.t+"), candidates, group, odd), c.pi) << c.what;
        ASSERT_EQ(odd.count, c.odd.size()) << c.what;
        for (uint32_t i = 0; i < odd.count; i++) EXPECT_EQ(odd[i], makeLiteral(group, c.odd[i])) << c.what;
    }
}

// pi(K) and Q(K) counted event by event over the configuration's list, as the
// search once did: what the index must answer for a local configuration.
bool countOverList(const EventList& configuration, const Transition* t,
                   const GrowableArray<ConcurrencyNode*>& candidates, uint32_t choiceGroup, LiteralList& out) {
    std::vector<uint8_t> counts(candidates.count, 0);
    bool pi = false;
    for (const Event* f : configuration) {
        uint32_t at = 0;
        while (at < candidates.count && candidates[at]->transition != f->transition) at++;
        if (at < candidates.count) counts[at] ^= 1;
        else if (f->transition == t) pi = !pi;
    }
    out.clear();
    for (uint32_t i = 0; i < candidates.count; i++)
        if (counts[i]) out.append(makeLiteral(choiceGroup, i));
    return pi;
}

// The index answers for local configurations as the list form does for them:
// every event of a prefix with causality and conflict, against candidate lists
// with and without t among them.
TEST(CountParities, FromTheIndexEqualsCountingTheLocalConfiguration) {
    struct Case {
        const char* t;
        std::vector<const char*> candidates;
    };
    const Case cases[] = {
        {"O.x+", {"O.a+", "O.y+"}}, {"O.x+", {"O.a+", "O.x+", "O.y+"}}, {"O.v+", {"O.b+", "O.z+", "O.w+"}},
        {"O.v+", {}},               {"O.a+", {"O.a+"}},
    };
    LoadedPrefix p(conflictPrefix());
    CausalIndex index(*p.prefix);
    const uint32_t group = 2;
    for (const Case& c : cases) {
        std::vector<ConcurrencyNode> nodes(c.candidates.size());
        GrowableArray<ConcurrencyNode*> candidates;
        for (size_t i = 0; i < nodes.size(); i++) {
            nodes[i].transition = p.transition(c.candidates[i]);
            nodes[i].index = nodes[i].transition->number - 1;
        }
        std::sort(nodes.begin(), nodes.end(),
                  [](const ConcurrencyNode& a, const ConcurrencyNode& b) { return a.index < b.index; });
        for (ConcurrencyNode& node : nodes) candidates.append(&node);
        const Transition* t = p.transition(c.t);
        for (uint32_t i = 0; i < p.prefix->eventCount(); i++) {
            EventList configuration;
            configuration.append(p.prefix->event(i));
            BitSet marks;
            localConfiguration(*p.prefix, configuration, marks);
            LiteralList expected, got;
            bool pi = countOverList(configuration, t, candidates, group, expected);
            EXPECT_EQ(countParities(index, p.prefix->event(i), t, candidates, group, got), pi) << c.t << " e" << i + 1;
            ASSERT_EQ(got.count, expected.count) << c.t << " e" << i + 1;
            for (uint32_t k = 0; k < got.count; k++) EXPECT_EQ(got[k], expected[k]) << c.t << " e" << i + 1;
        }
    }
}

// u is concurrent with w only; z follows u and consumes w's condition, so the
// maximal configuration {u, z} holds u without w. The other events are
// cut-offs of every kind, unrelated to u, w and z.
PrefixBuilder starvedWithCutOffs() {
    PrefixBuilder b;
    b.places({"p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8"})
        .transitions({"O.u+", "O.w+", "O.z+", "O.a+", "O.b+", "O.c+"});
    uint32_t u = b.event("O.u+"), w = b.event("O.w+"), z = b.event("O.z+");
    uint32_t a = b.event("O.a+"), bb = b.event("O.b+"), c = b.event("O.c+");
    b.initial("p1", {u});
    b.initial("p2", {w, z});
    b.condition("p3", u, {z});
    b.condition("p4", w, {});
    b.condition("p5", z, {});
    b.initial("p6", {a});
    b.condition("p7", a, {bb, c});
    b.condition("p8", bb, {});
    b.cutOff(z, u).cutOff(a, 0).cutOff(bb, 0xFFFFFFFFu).cutOff(c, a);
    return b;
}

// A list of one record per set, delaying t.
ReductionList* records(const LoadedPrefix& p, const char* t, std::vector<std::pair<const char*, uint32_t>> sets) {
    ReductionList* list = new ReductionList(p.transition(t));
    for (const auto& s : sets) {
        GrowableArray<uint32_t> members;
        for (const Transition* m : p.transitions(s.first)) members.append(m->number - 1);
        list->add(members.data, members.count, s.second);
    }
    return list;
}

TEST(FilterDeadlocks, ReadsCutOffsAsOrdinaryAndLeavesThemAlone) {
    LoadedPrefix p(starvedWithCutOffs());
    std::vector<CutOffState> before;
    for (uint32_t i = 0; i < p.prefix->eventCount(); i++) before.push_back(p.prefix->event(i)->cutOff);
    ReductionLists lists;
    // u can be left without w: {u, z} with z a cut-off; with the token there
    // no question is asked.
    lists.append(records(p, "O.u+", {{"O.w+", 0}, {"O.w+", 1}}));
    lists.append(records(p, "O.z+", {}));
    // Every maximal configuration with w holds u.
    lists.append(records(p, "O.w+", {{"O.u+", 0}}));
    CausalIndex index(*p.prefix);
    filterDeadlocks(*p.prefix, index, lists);
    ASSERT_EQ(lists.count, 3u);
    ASSERT_EQ(lists[0]->count(), 1u);
    EXPECT_EQ(toText(p.net(), *lists[0], 0), "O.w+ -1-> O.u+");
    EXPECT_EQ(lists[1]->count(), 0u);
    ASSERT_EQ(lists[2]->count(), 1u);
    EXPECT_EQ(toText(p.net(), *lists[2], 0), "O.u+ --> O.w+");
    lists.clearOwned();
    for (uint32_t i = 0; i < p.prefix->eventCount(); i++) {
        const CutOffState& now = p.prefix->event(i)->cutOff;
        EXPECT_EQ(now.kind, before[i].kind) << "e" << i + 1;
        EXPECT_EQ(now.correspondent, before[i].correspondent) << "e" << i + 1;
    }
}

}  // namespace
