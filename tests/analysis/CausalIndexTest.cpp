/*
 * Tests the row sets and the causal index by comparing them with results computed in a slower,
 * more direct way. The row sets are filled from hand-picked bit patterns and read back through
 * each accessor. The index is built over small fixed prefixes and seeded random ones, and its rows
 * are compared with closure walks, parity counts and a direct test of each cut-off. Descriptions
 * number events and transitions from 1, while rows and their members count from 0, hence the
 * conversions by one throughout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "PrefixTestSupport.h"
#include "analysis/CausalIndex.h"

namespace {

// Keeps the order in which forEach visits the members, so comparisons with a vector check the
// order and catch duplicates as well as the contents.
std::vector<uint32_t> membersOf(const SetRows& rows, uint32_t r) {
    std::vector<uint32_t> v;
    rows.forEach(r, [&v](uint32_t i) { v.push_back(i); });
    return v;
}

// In the table below, dense is expected where the runs of consecutive members outnumber the 64-bit
// words of the width. Width 200 takes 4 words, so 4 runs stay runs and 5 become dense; at width
// 2000 the same 5 runs are again the smaller form.
TEST(SetRows, EveryShapeReadsBackAndTheSmallerFormIsKept) {
    struct Case {
        uint32_t width;
        std::vector<uint32_t> members;
        bool dense;
    };
    std::vector<uint32_t> full130, alternate, fewRuns, fiveRuns;
    for (uint32_t i = 0; i < 130; i++) full130.push_back(i);
    for (uint32_t i = 0; i < 200; i += 2) alternate.push_back(i);
    for (uint32_t i : {0u, 1u, 2u, 63u, 64u, 65u, 127u, 128u, 199u}) fewRuns.push_back(i);  // 4 runs
    fiveRuns = fewRuns;
    // Position 6 lies between 65 and 127, so 100 keeps the list sorted and forms a run of its own.
    fiveRuns.insert(fiveRuns.begin() + 6, 100);
    const Case cases[] = {
        {1, {}, false},        {1, {0}, false},       {64, {63}, false},      {64, {0, 63}, true},
        {65, {63, 64}, false}, {130, full130, false}, {200, alternate, true}, {200, fewRuns, false},
        {200, fiveRuns, true}, {2000, fiveRuns, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.width) + ", " + std::to_string(c.members.size()) + " members");
        SetRows rows;
        // Only row 1 of the two is assigned; row 0 must still read as empty afterwards.
        rows.reset(2, c.width);
        std::vector<uint64_t> bits(rows.words(), 0);
        for (uint32_t i : c.members) bits[i >> 6] |= 1ull << (i & 63);
        rows.assign(1, bits.data());
        EXPECT_EQ(rows.denseRows(), c.dense ? 1u : 0u);
        EXPECT_EQ(membersOf(rows, 1), c.members);
        EXPECT_EQ(rows.count(1), c.members.size());
        EXPECT_TRUE(membersOf(rows, 0).empty());
        std::vector<bool> in(c.width, false);
        for (uint32_t i : c.members) in[i] = true;
        for (uint32_t i = 0; i < c.width; i++) ASSERT_EQ(rows.contains(1, i), in[i]) << i;
        std::vector<uint64_t> united(rows.words(), 0);
        united[0] = 1;  // kept: uniting only adds
        rows.uniteInto(1, united.data());
        // The expected union is the row's own bits plus the bit set beforehand, whether or not the
        // row has member 0.
        bits[0] |= 1;
        EXPECT_EQ(united, bits);
    }
}

// A random prefix over n events whose numbers are not in causal order: event
// ranks come from a shuffle and every produced condition goes from a lower
// rank to a higher one. With cycle set, one arc goes back.
PrefixBuilder randomPrefix(uint32_t seed, uint32_t n, uint32_t transitions, bool cycle) {
    // Every random choice draws on this one generator, so the seed in a failure's trace is enough
    // to build the same prefix again.
    std::mt19937 random(seed);
    std::vector<uint32_t> byRank(n);
    for (uint32_t i = 0; i < n; i++) byRank[i] = i + 1;
    std::shuffle(byRank.begin(), byRank.end(), random);
    PrefixBuilder b;
    b.description.places.push_back("p");
    for (uint32_t t = 0; t < transitions; t++) b.description.transitions.push_back("O.t" + std::to_string(t) + "+");
    for (uint32_t i = 0; i < n; i++) b.description.eventLabels.push_back(1 + random() % transitions);
    auto add = [&b](uint32_t producer, std::vector<uint32_t> consumers) {
        PrefixDescription::ConditionRecord r;
        r.place = 1;
        r.producer = producer;
        r.consumers = consumers;
        b.description.conditions.push_back(r);
    };
    for (uint32_t rank = 0; rank < n; rank++) {
        uint32_t arcs = random() % 3;
        // Rank 0 gets at least one condition; a later event may get none and then has no
        // predecessors.
        for (uint32_t k = 0; k < arcs || (k == 0 && rank == 0); k++) {
            if (rank == 0 || random() % 5 == 0) {
                add(0, {byRank[rank]});
            } else {
                // Recent producers mostly, so that pasts grow long.
                uint32_t back = 1 + (random() % 4 == 0 ? random() % rank : random() % std::min(rank, 3u));
                // The distance back is between 1 and rank, so the producer's rank stays at 0 or
                // above and below the consumer's. For rank 5 the usual choice is rank 2, 3 or 4,
                // the rarer one any of 0 to 4.
                add(byRank[rank - back], {byRank[rank]});
            }
        }
        // A condition that no event consumes.
        if (random() % 4 == 0) add(byRank[rank], {});
    }
    // With n above 2 the two ranks differ, so this is never an arc from an event to itself. It
    // closes a cycle only if the other arcs lead from the middle rank to the last.
    if (cycle && n > 2) add(byRank[n - 1], {byRank[n / 2]});
    if (n > 0) b.cutOff(byRank[n - 1], 0);
    // Cut-offs of every kind; the index reads them as they are, sound or not.
    for (uint32_t k = 0; k + 1 < n; k += 5) {
        // The loop stops short of the last rank, which is already marked above, so no event is
        // made a cut-off twice.
        uint32_t kind = random() % 3;
        b.cutOff(byRank[k], kind == 0 ? 0 : kind == 1 ? 0xFFFFFFFFu : 1 + random() % n);
    }
    return b;
}

// Every row against the closure walks and a count of the local configuration.
void checkAgainstWalks(const Prefix& prefix) {
    CausalIndex index(prefix);
    uint32_t n = prefix.eventCount();
    // A failed ASSERT leaves only this function; the calling test goes on with its next prefix.
    ASSERT_EQ(index.eventCount(), n);
    EventList events;
    BitSet marks;
    for (uint32_t i = 0; i < n; i++) {
        SCOPED_TRACE("event " + std::to_string(i + 1));
        std::vector<uint32_t> past, future;
        events.clear();
        events.append(prefix.event(i));
        // The walk extends the list in place from the one event put into it, so the list is
        // cleared and seeded afresh for each direction.
        localConfiguration(prefix, events, marks);
        for (const Event* f : events) past.push_back(f->number - 1);
        events.clear();
        events.append(prefix.event(i));
        causalFuture(prefix, events, marks);
        for (const Event* f : events) future.push_back(f->number - 1);
        EXPECT_EQ(membersOf(index.localConfigurations(), i), past);
        EXPECT_EQ(membersOf(index.causalFutures(), i), future);
        std::vector<uint32_t> counts(prefix.net->transitionCount(), 0), odd;
        for (uint32_t f : past) counts[prefix.event(f)->transition->number - 1]++;
        // Only the parity matters: a transition that occurs twice in the past is left out just
        // like one that never occurs.
        for (uint32_t t = 0; t < counts.size(); t++)
            if (counts[t] % 2) odd.push_back(t);
        EXPECT_EQ(membersOf(index.oddTransitions(), i), odd);
        // An event belongs to its own local configuration, so precedes is expected to hold for an
        // event and itself.
        for (uint32_t f = 0; f < n; f++)
            ASSERT_EQ(index.precedes(prefix.event(f), prefix.event(i)),
                      std::find(past.begin(), past.end(), f) != past.end());
    }
    // A cut-off concerns a transition when it or its correspondent is an
    // event of it, or the two local configurations differ in the parity of
    // its events; one without a correspondent concerns none.
    auto oddCount = [&](const Event* e, uint32_t t) {
        // The list takes pointers to non-const events, hence the cast.
        EventList past;
        past.append(const_cast<Event*>(e));
        localConfiguration(prefix, past, marks);
        uint32_t count = 0;
        for (const Event* f : past) count += f->transition->number - 1 == t;
        return count % 2 == 1;
    };
    for (uint32_t t = 0; t < prefix.net->transitionCount(); t++) {
        std::vector<uint32_t> expected, listed;
        for (uint32_t at = 0; at < index.cutOffs().count; at++) {
            const Event* e = index.cutOffs()[at];
            const CutOffState& s = e->cutOff;
            if (s.kind == CutOffState::NoCorrespondent) continue;
            // Stands for cut-offs that have no corresponding event to compare with: an odd count
            // alone is then a difference, as against an empty configuration.
            bool concerns = e->transition->number - 1 == t || oddCount(e, t);
            if (s.kind == CutOffState::CorrespondentEvent)
                concerns = e->transition->number - 1 == t || s.correspondent->transition->number - 1 == t ||
                           oddCount(e, t) != oddCount(s.correspondent, t);
            if (concerns) expected.push_back(at);
        }
        const uint32_t *begin, *end;
        index.cutOffsConcerning(t, begin, end);
        listed.assign(begin, end);
        // Positions were collected in increasing order, so the index must list them in that order
        // and each once.
        EXPECT_EQ(listed, expected) << "transition index " << t;
    }
}

TEST(CausalIndex, RowsEqualTheClosureWalks) {
    {
        LoadedPrefix p(conflictPrefix());
        checkAgainstWalks(*p.prefix);
    }
    struct Case {
        uint32_t events, transitions;
        bool cycle;
    };
    // Sizes across one and several words, few and many transitions; the
    // cyclic ones are malformed files, which the index must still read as
    // the walks do.
    const Case cases[] = {{1, 1, false}, {40, 3, false}, {64, 70, false}, {150, 5, false},
                          {300, 130, false}, {30, 4, true}, {200, 20, true}};
    // The seed runs on across the cases instead of starting again, so the 7 cases with 3 repeats
    // use seeds 1 to 21.
    uint32_t seed = 1;
    for (const Case& c : cases) {
        for (int repeat = 0; repeat < 3; repeat++, seed++) {
            SCOPED_TRACE("seed " + std::to_string(seed));
            LoadedPrefix p(randomPrefix(seed, c.events, c.transitions, c.cycle));
            checkAgainstWalks(*p.prefix);
        }
    }
}

// A chain is the best case for rows stored as runs. With 500 events the storage bound at the end
// is 50,000 bytes, against 93,750 for three full sets of bit rows.
TEST(CausalIndex, AChainKeepsEveryRowAsOneRun) {
    // e1 -> c -> e2 -> c -> ... : pasts and futures are intervals.
    const uint32_t n = 500;
    PrefixBuilder b;
    b.description.places.push_back("p");
    b.description.transitions.push_back("O.a+");
    b.description.transitions.push_back("O.a-");
    for (uint32_t i = 0; i < n; i++) b.description.eventLabels.push_back(1 + i % 2);
    // Condition i is produced by event i and consumed by event i + 1. The first has producer 0,
    // meaning no event, and the last has no consumer, which makes n + 1 conditions.
    for (uint32_t i = 0; i <= n; i++) {
        PrefixDescription::ConditionRecord r;
        r.place = 1;
        r.producer = i;
        if (i < n) r.consumers.push_back(i + 1);
        b.description.conditions.push_back(r);
    }
    LoadedPrefix p(b);
    CausalIndex index(*p.prefix);
    EXPECT_EQ(index.localConfigurations().denseRows(), 0u);
    EXPECT_EQ(index.causalFutures().denseRows(), 0u);
    // The last event has the whole chain as its past and the first has it as its future, each
    // counting itself.
    EXPECT_EQ(index.localConfigurations().count(n - 1), n);
    EXPECT_EQ(index.causalFutures().count(0), n);
    EXPECT_EQ(membersOf(index.oddTransitions(), 2), std::vector<uint32_t>{1});  // a+ a- a+
    // Row 3 is the fourth event: two of each transition lie in its past, so no count is odd.
    EXPECT_EQ(membersOf(index.oddTransitions(), 3), std::vector<uint32_t>{});
    // Rows of runs: far below the 3 * n * n / 8 bytes of bit sets.
    EXPECT_LT(index.storageBytes(), 100u * n);
}

TEST(CausalIndex, GroupsEventsByTransitionAndListsCutOffs) {
    LoadedPrefix p(conflictPrefix());
    CausalIndex index(*p.prefix);
    EXPECT_EQ(namesOf(index.eventsOf(p.transition("O.a+"))), "e1");
    // A transition without events must give an empty group.
    EXPECT_EQ(namesOf(index.eventsOf(p.transition("O.n+"))), "");
    EXPECT_EQ(namesOf(index.cutOffs()), "e6");
}

}  // namespace
