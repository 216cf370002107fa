#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "PrefixTestSupport.h"
#include "analysis/ConcurrencyRelation.h"

// Checks the relation against concurrency computed from the definitions on
// random occurrence nets: x and y are concurrent when neither causally
// precedes the other and no two distinct events of their local
// configurations consume the same condition.

namespace {

typedef std::vector<std::vector<bool>> Matrix;

// A random occurrence net: causality is acyclic (events only consume earlier
// conditions), each condition has one producer at most, and no local
// configuration holds two consumers of one condition.
struct RandomOccurrenceNet {
    std::vector<std::vector<uint32_t>> presets;  // per event: condition indexes
    std::vector<int> producers;                  // per condition: event index or -1
    std::vector<std::vector<uint32_t>> consumers;
    std::vector<uint32_t> labels;  // per event: transition index
    Matrix past;                   // past[e][f]: f causally precedes or equals e
    uint32_t transitionCount;

    RandomOccurrenceNet(uint32_t seed, uint32_t eventCount, uint32_t initial, uint32_t transitions)
        : transitionCount(transitions) {
        std::mt19937 random(seed);
        auto below = [&random](uint32_t n) { return static_cast<uint32_t>(random() % n); };
        for (uint32_t i = 0; i < initial; i++) addCondition(-1);
        for (uint32_t e = 0; e < eventCount; e++) {
            std::vector<uint32_t> preset;
            for (int attempt = 0; attempt < 20 && preset.empty(); attempt++) {
                uint32_t want = 1 + below(3);
                std::vector<uint32_t> chosen;
                while (chosen.size() < want) {
                    uint32_t c = below(static_cast<uint32_t>(producers.size()));
                    bool again = false;
                    for (uint32_t d : chosen) again = again || d == c;
                    if (!again) chosen.push_back(c);
                    if (chosen.size() == producers.size()) break;
                }
                if (conflictFree(chosen)) preset = chosen;
            }
            // One condition alone never conflicts: its consumers follow its producer.
            if (preset.empty()) preset.push_back(below(static_cast<uint32_t>(producers.size())));
            addEvent(preset, below(transitions));
            uint32_t outputs = below(3) + (below(4) == 0 ? 0 : 1);
            for (uint32_t k = 0; k < outputs; k++) addCondition(static_cast<int>(e));
        }
    }

    uint32_t eventCount() const { return static_cast<uint32_t>(labels.size()); }

    void addCondition(int producer) {
        producers.push_back(producer);
        consumers.emplace_back();
    }

    std::vector<bool> pastOf(const std::vector<uint32_t>& preset) const {
        std::vector<bool> p(past.size() + 1, false);
        for (uint32_t c : preset)
            if (producers[c] >= 0)
                for (size_t f = 0; f < past.size(); f++)
                    if (past[producers[c]][f]) p[f] = true;
        p[past.size()] = true;
        return p;
    }

    // A new event with this preset would have a conflict-free local configuration.
    bool conflictFree(const std::vector<uint32_t>& preset) const {
        std::vector<bool> p = pastOf(preset);
        for (uint32_t c = 0; c < consumers.size(); c++) {
            uint32_t n = 0;
            for (uint32_t f : consumers[c]) n += p[f];
            for (uint32_t d : preset) n += d == c;
            if (n > 1) return false;
        }
        return true;
    }

    void addEvent(const std::vector<uint32_t>& preset, uint32_t label) {
        std::vector<bool> p = pastOf(preset);
        for (std::vector<bool>& row : past) row.push_back(false);
        past.push_back(p);
        uint32_t e = static_cast<uint32_t>(labels.size());
        for (uint32_t c : preset) consumers[c].push_back(e);
        presets.push_back(preset);
        labels.push_back(label);
    }

    bool inConflict(uint32_t x, uint32_t y) const {
        for (const std::vector<uint32_t>& users : consumers)
            for (uint32_t g : users)
                for (uint32_t h : users)
                    if (g != h && past[x][g] && past[y][h]) return true;
        return false;
    }

    bool concurrent(uint32_t x, uint32_t y) const { return !past[x][y] && !past[y][x] && !inConflict(x, y); }

    // Maximal events are marked cut-off now and then; they take part all the same.
    PrefixBuilder builder(uint32_t seed) const {
        std::mt19937 random(seed);
        PrefixBuilder b;
        for (uint32_t i = 0; i < 4; i++) b.description.places.push_back("p" + std::to_string(i));
        for (uint32_t t = 0; t < transitionCount; t++) b.description.transitions.push_back("O.t" + std::to_string(t) + "+");
        for (uint32_t label : labels) b.description.eventLabels.push_back(label + 1);
        for (uint32_t c = 0; c < producers.size(); c++) {
            PrefixDescription::ConditionRecord r;
            r.place = 1 + random() % 4;
            r.producer = static_cast<uint32_t>(producers[c] + 1);
            for (uint32_t f : consumers[c]) r.consumers.push_back(f + 1);
            b.description.conditions.push_back(r);
        }
        std::vector<bool> maximal(labels.size(), true);
        for (uint32_t c = 0; c < producers.size(); c++)
            if (producers[c] >= 0 && !consumers[c].empty()) maximal[producers[c]] = false;
        for (uint32_t e = 0; e < labels.size(); e++)
            if (maximal[e] && random() % 3 == 0) b.cutOff(e + 1, 0);
        return b;
    }
};

struct PairCounts {
    uint32_t concurrent = 0, ordered = 0, conflicting = 0;
};

void checkAgainstDefinitions(uint32_t seed, uint32_t events, uint32_t initial, uint32_t transitions, PairCounts& counts) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomOccurrenceNet model(seed, events, initial, transitions);
    LoadedPrefix p(model.builder(seed));
    ASSERT_EQ(p.prefix->eventCount(), model.eventCount());

    Matrix expected(transitions, std::vector<bool>(transitions, false));
    ConcurrencyExplorer explorer(*p.prefix);
    for (uint32_t x = 0; x < model.eventCount(); x++) {
        explorer.explore(p.event(x + 1));
        for (uint32_t y = 0; y < model.eventCount(); y++) {
            bool concurrent = model.concurrent(x, y);
            int16_t status = explorer.eventStatus(y);
            int16_t want = concurrent ? 0 : model.past[x][y] ? 1 : -1;
            ASSERT_EQ(status, want) << "e" << x + 1 << " against e" << y + 1;
            if (concurrent) expected[model.labels[x]][model.labels[y]] = true;
            if (x < y) {
                if (concurrent) counts.concurrent++;
                else if (model.past[x][y] || model.past[y][x]) counts.ordered++;
                else counts.conflicting++;
            }
        }
    }

    CausalIndex index(*p.prefix);
    ConcurrencyRelation relation(index);
    ASSERT_EQ(relation.nodes.count, transitions);
    uint32_t total = 0;
    for (uint32_t t = 0; t < transitions; t++) {
        const ConcurrencyNode* node = relation.nodes[t];
        std::vector<uint32_t> want, got;
        for (uint32_t u = 0; u < transitions; u++)
            if (expected[t][u]) want.push_back(u);
        GrowableArray<ConcurrencyNode*> near;
        relation.neighboursOf(t, near);
        for (const ConcurrencyNode* n : near) got.push_back(n->index);
        EXPECT_EQ(got, want) << "neighbours of t" << t;
        for (uint32_t u = 0; u < transitions; u++)
            EXPECT_EQ(relation.concurrent(node->index, u), expected[t][u]) << "t" << t << " t" << u;
        total += static_cast<uint32_t>(want.size());
    }
    EXPECT_EQ(relation.edgeCount(), total / 2);
}

TEST(ConcurrencyCrossCheck, RandomOccurrenceNetsMatchTheDefinitions) {
    PairCounts counts;
    for (uint32_t seed = 1; seed <= 40; seed++)
        checkAgainstDefinitions(seed, 20 + seed % 5 * 10, 2 + seed % 5, 3 + seed % 6, counts);
    // The generator must produce every kind of pair, or the check proves little.
    EXPECT_GT(counts.concurrent, 100u);
    EXPECT_GT(counts.ordered, 100u);
    EXPECT_GT(counts.conflicting, 100u);
}

// Arbitrary arcs: conditions with a random producer and random consumers, so
// that local configurations may hold conflicts and causality may have cycles.
PrefixBuilder arbitraryPrefix(uint32_t seed, uint32_t events, uint32_t transitions) {
    std::mt19937 random(seed);
    PrefixBuilder b;
    b.description.places.push_back("p");
    for (uint32_t t = 0; t < transitions; t++) b.description.transitions.push_back("O.t" + std::to_string(t) + "+");
    for (uint32_t e = 0; e < events; e++) b.description.eventLabels.push_back(1 + random() % transitions);
    for (uint32_t c = 0; c < events * 3 / 2; c++) {
        PrefixDescription::ConditionRecord r;
        r.place = 1;
        r.producer = random() % 3 == 0 ? 0 : 1 + random() % events;
        for (uint32_t k = random() % 4; k > 0; k--) {
            // Mostly after the producer; now and then anywhere, which may close a cycle.
            uint32_t f = 1 + random() % events;
            if (random() % 8 != 0 && r.producer > 0) f = r.producer + 1 + random() % (events + 1 - r.producer);
            if (f > events) continue;
            if (std::find(r.consumers.begin(), r.consumers.end(), f) == r.consumers.end()) r.consumers.push_back(f);
        }
        b.description.conditions.push_back(r);
    }
    return b;
}

// The relation as the explorer's walks define it, on any prefix: the index's
// rows serve well-formed prefixes, the walks the others.
TEST(ConcurrencyCrossCheck, TheRelationFollowsTheExplorerOnAnyPrefix) {
    uint32_t shapes[2] = {0, 0};  // prefixes with, without conflicts in a local configuration
    for (uint32_t seed = 1; seed <= 60; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        bool wellFormed = seed % 2 == 0;
        LoadedPrefix p(wellFormed ? RandomOccurrenceNet(seed, 30 + seed, 3, 5).builder(seed)
                                  : arbitraryPrefix(seed, 10 + seed % 20, 10 + seed % 20));
        const Prefix& prefix = *p.prefix;
        uint32_t n = prefix.net->transitionCount();
        Matrix expected(n, std::vector<bool>(n, false));
        ConcurrencyExplorer explorer(prefix);
        bool selfConflict = false;
        for (uint32_t y = 0; y < prefix.eventCount(); y++) {
            explorer.explore(prefix.event(y));
            for (uint32_t f = 0; f < prefix.eventCount(); f++)
                if (explorer.eventStatus(f) == 0)
                    expected[prefix.event(y)->transition->number - 1][prefix.event(f)->transition->number - 1] = true;
            // Two events of y's local configuration consuming one condition.
            EventList past;
            past.append(prefix.event(y));
            BitSet marks;
            localConfiguration(prefix, past, marks);
            for (uint32_t c = 0; c < prefix.conditionCount(); c++) {
                uint32_t inPast = 0;
                for (const Event* f : prefix.condition(c)->consumers) inPast += marks.test(f->number - 1);
                if (inPast > 1) selfConflict = true;
            }
        }
        shapes[selfConflict ? 0 : 1]++;
        CausalIndex index(prefix);
        ConcurrencyRelation relation(index);
        for (uint32_t t = 0; t < n; t++)
            for (uint32_t u = 0; u < n; u++)
                EXPECT_EQ(relation.concurrent(t, u), expected[t][u]) << "t" << t << " t" << u;
    }
    EXPECT_GT(shapes[0], 0u);
    EXPECT_GT(shapes[1], 0u);
}

}  // namespace
