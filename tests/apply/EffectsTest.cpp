/*
 * Checks the figures of a net (its states, codes in conflict and concurrent pairs) before and
 * after a reduction, and the table, CSV and JSON they are written as. The net tests share one
 * order of calls: explore the net, derive the signal codes from its state graph, then explore the
 * reduced net from those states and count again with the same codes. The expected counts come from
 * a separate token game that works on markings alone. The output tests build their rows by hand,
 * so that each expected string can be worked out from the figures beside it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <random>

#include "PrefixChecks.h"
#include "MarkingGraph.h"
#include "PrefixFixture.h"
#include <nlohmann/json.hpp>

#include "apply/Effects.h"
#include "apply/EffectsJson.h"
#include "apply/EffectsTable.h"
#include "apply/GRewrite.h"

namespace {

// A signal whose first edge is a rise starts at 0 and one whose first edge is a fall starts at 1.
// In the second case a rises first and b falls first, so only bit 1 is set and the initial code is
// 2.
TEST(SignalCodes, InitialValuesFollowFromTheFirstEdgesAndAnInconsistentSignalIsNamed) {
    const struct {
        const char* text;
        const char* inconsistent;  // "" for a consistent net
        uint64_t initial;          // the code of the initial state, bit per signal in order of appearance
    } cases[] = {
        {".outputs a b\n.graph\na+ b+\nb+ a-\na- b-\nb- a+\n.marking {<b-,a+>}\n.end\n", "", 0},
        // b starts high: its first edge is a fall.
        {".outputs a b\n.graph\na+ b-\nb- a-\na- b+\nb+ a+\n.marking {<b+,a+>}\n.end\n", "", 2},
        // a rises twice in a row.
        {".outputs a b\n.graph\na+ b+\nb+ a+/2\na+/2 b-\nb- a+\n.marking {<b-,a+>}\n.end\n", "a", 0},
        // Two ways to the same marking, one through b+ and one not.
        {".outputs a b\n.graph\np0 a+ b+\na+ p1\nb+ p1\np1 a-\na- p0\n.marking {p0}\n.end\n", "a", 0},
        // Both: b+ flips b in a loop, a differs at p1 between a+ and d; the first signal is named.
        {".outputs a b\n.dummy d\n.graph\np0 a+\na+ p1\np0 b+\nb+ p0\np0 d\nd p1\n.marking {p0}\n.end\n", "a", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        StgNet net = netOf(c.text);
        NetStates states;
        ASSERT_EQ(exploreNet(net, 100, states), Exploration::Complete);
        StateCodes codes;
        std::string signal;
        bool consistent = stateCodes(states.graph, signalsOf(net), codes, signal);
        EXPECT_EQ(consistent, *c.inconsistent == 0);
        // State 0 is the initial state, and word 0 of its code holds the bits of these few
        // signals. The codes are read only for a consistent net; otherwise the name left in signal
        // is what counts.
        if (consistent) EXPECT_EQ(codes.of(0)[0], c.initial);
        else EXPECT_EQ(signal, c.inconsistent);
    }
}

// Counts are doubles, and 9007199254740991 is 2^53 - 1, up to which a double holds every integer
// exactly. 1.5e21 lies beyond that and is written with four significant digits.
TEST(EffectsTable, CountsAreDigitsWhileExactThenRounded) {
    EXPECT_EQ(countText(0), "0");
    EXPECT_EQ(countText(9007199254740991.0), "9007199254740991");
    EXPECT_EQ(countText(1.5e21), "1.500e+21");
}

// The removed column is the difference of the pairs, 40 - 37 = 3 for the first row. The second row
// has no figures after, which the table shows as a dash and CSV as an empty field. Only the first
// name holds a comma, so only it is quoted.
TEST(EffectsTable, AlignsFiguresAndQuotesReductionsInCsv) {
    EffectsRow a{"{i.a+,O.b-} --> O.c+", {12, 3, 40}, {10, 1, 37}, true, Verdict::Passes};
    EffectsRow b{"i.a+ -1-> O.c+", {12, 3, 40}, {}, false, Verdict::Fails};
    EXPECT_EQ(effectsTable({a, b}, false),
              "reduction             states  after  conflict codes  after  concurrent pairs  removed  check\n"
              "{i.a+,O.b-} --> O.c+      12     10               3      1                40        3  passes\n"
              "i.a+ -1-> O.c+            12      -               3      -                40        -  fails\n");
    EXPECT_EQ(effectsTable({a, b}, true),
              "reduction,states,states_after,conflict_codes,conflict_codes_after,concurrent_pairs,"
              "concurrent_pairs_removed,check\n"
              "\"{i.a+,O.b-} --> O.c+\",12,10,3,1,40,3,passes\n"
              "i.a+ -1-> O.c+,12,,3,,40,,fails\n");
}

// Rows 1 and 3 fail together, 1 and 2 are undecided; row 4 fails alone and
// row 5 lies beyond the rows checked.
struct PairedRows {
    std::vector<EffectsRow> rows;
    PairTable pairs;
    PairedRows() {
        for (const char* name : {"{i.a+,O.b-} --> O.c+", "b", "c", "d", "e"})
            rows.push_back({name, {9, 2, 7}, {5, 1, 6}, true, Verdict::Passes});
        rows[3].check = Verdict::Fails;
        // The figures after are still filled in from the loop above; this flag alone must keep
        // them out of the output.
        rows[3].afterKnown = false;
        pairs.among = 4;
        // Rows count from 0 here and from 1 in the output: {0, 2} is printed as rows 1 and 3. The
        // flag tells whether the conflict is decided.
        pairs.pairs = {{0, 1, {false, "the state graph has more than 5 states"}}, {0, 2, {true, "O.c+ starves"}}};
    }
};

// Each conflict shows up at both of its rows, with a question mark while it is undecided: row 1
// lists "2? 3", row 2 lists "1?" and row 3 lists "1". A row with nothing to list gets a dash in
// the table and an empty last field in CSV.
TEST(EffectsTable, PairsNameTheRowsEachCannotBeAppliedWith) {
    PairedRows p;
    EXPECT_EQ(effectsTable(p.rows, false, &p.pairs),
              "#  reduction             states  after  conflict codes  after  concurrent pairs  removed  check   not with\n"
              "1  {i.a+,O.b-} --> O.c+       9      5               2      1                 7        1  passes  2? 3\n"
              "2  b                          9      5               2      1                 7        1  passes  1?\n"
              "3  c                          9      5               2      1                 7        1  passes  1\n"
              "4  d                          9      -               2      -                 7        -  fails   -\n"
              "5  e                          9      5               2      1                 7        1  passes  -\n");
    std::string csv = effectsTable(p.rows, true, &p.pairs);
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "row,reduction,states,states_after,conflict_codes,conflict_codes_after,concurrent_pairs,"
              "concurrent_pairs_removed,check,not_with");
    EXPECT_NE(csv.find("\n1,\"{i.a+,O.b-} --> O.c+\",9,5,2,1,7,1,passes,2? 3\n"), std::string::npos);
    EXPECT_NE(csv.find("\n4,d,9,,2,,7,,fails,\n5,e,9,5,2,1,7,1,passes,\n"), std::string::npos);
}

TEST(EffectsJson, RowsAndPairsReadBackWithTheirFigures) {
    PairedRows p;
    p.rows[2].reduction = "c \"quoted\" \\ \x01";  // escapes that a hand-made writer gets wrong
    using nlohmann::json;
    // Parsing the output back makes the checks independent of key order and spacing, and fails on
    // a badly escaped name.
    json out = json::parse(effectsJson(p.rows, &p.pairs));
    ASSERT_EQ(out["reductions"].size(), 5u);
    const json& first = out["reductions"][0];
    EXPECT_EQ(first["row"], 1);
    EXPECT_EQ(first["reduction"], "{i.a+,O.b-} --> O.c+");
    EXPECT_EQ(first["states"], 9);
    EXPECT_EQ(first["states_after"], 5);
    EXPECT_EQ(first["concurrent_pairs_removed"], 1);
    EXPECT_EQ(first["not_with"], json::array({3}));  // decided conflicts only
    EXPECT_EQ(out["reductions"][2]["reduction"], p.rows[2].reduction);
    EXPECT_TRUE(out["reductions"][3]["states_after"].is_null());
    // Row 4 fails by itself and row 5 is not among the 4 rows checked in pairs, so neither has the
    // key; an empty list would read as a row that was checked and has no conflicts.
    EXPECT_FALSE(out["reductions"][3].contains("not_with"));
    EXPECT_FALSE(out["reductions"][4].contains("not_with"));
    EXPECT_EQ(out["pairs"]["among"], 4);
    const json& conflicts = out["pairs"]["conflicts"];
    ASSERT_EQ(conflicts.size(), 2u);
    EXPECT_EQ(conflicts[1]["rows"], json::array({1, 3}));
    EXPECT_EQ(conflicts[1]["reductions"][1], p.rows[2].reduction);
    EXPECT_EQ(conflicts[1]["problem"], "O.c+ starves");
    // The undecided pair is left out of not_with but kept here, marked as such.
    EXPECT_EQ(conflicts[0]["decided"], false);
    // Without pairs: no pair keys at all.
    out = json::parse(effectsJson(p.rows));
    EXPECT_FALSE(out.contains("pairs"));
    EXPECT_FALSE(out["reductions"][0].contains("not_with"));
}

// Rows a and d tie at 15 states and must keep their order. States and conflict codes sort upwards,
// concurrency downwards by the pairs left: 48, 45, 40 gives c, a, d. Row b has zeros for figures
// and would lead the first two orders if they were used.
TEST(EffectsTable, SortsStablyWithRowsWithoutFiguresLast) {
    auto row = [](const char* name, double states, double conflicts, uint64_t pairs, bool known) {
        return EffectsRow{name, {20, 6, 50}, {states, conflicts, pairs}, known, Verdict::Passes};
    };
    const std::vector<EffectsRow> rows{row("a", 15, 2, 45, true), row("b", 0, 0, 0, false),
                                       row("c", 12, 4, 48, true), row("d", 15, 1, 40, true)};
    const std::pair<const char*, const char*> cases[] = {
        {"states", "cadb"}, {"conflicts", "dacb"}, {"concurrency", "cadb"}};
    for (const auto& c : cases) {
        std::vector<EffectsRow> sorted = rows;
        ASSERT_TRUE(sortRows(sorted, c.first));
        std::string order;
        for (const EffectsRow& r : sorted) order += r.reduction;
        EXPECT_EQ(order, c.second) << c.first;
    }
    std::vector<EffectsRow> sorted = rows;
    EXPECT_FALSE(sortRows(sorted, "size"));
}

// The figures straight from the markings.
NetEffects reference(const CyclicStg& g, const StgNet& net) {
    // A marking enters seen when it is queued, so each reachable marking is expanded once, and the
    // size of seen at the end is the number of states.
    std::set<Marking> seen{net.initialMarking};
    std::deque<Marking> work{net.initialMarking};
    // For each code, the different sets of non-input signals that its states enable.
    std::map<std::vector<bool>, std::set<std::set<uint32_t>>> enabledByCode;
    std::set<std::pair<uint32_t, uint32_t>> pairs;
    while (!work.empty()) {
        Marking m = work.front(), after, both;
        work.pop_front();
        std::vector<bool> code;
        // One bit per signal, set while the token is on the place that stands for its high value.
        // The binary search relies on a marking being a sorted list of places.
        for (const auto& h : g.highPlace) code.push_back(std::binary_search(m.begin(), m.end(), h.first));
        std::set<uint32_t> enabled;
        for (uint32_t t = 0; t < net.transitions.size(); t++) {
            if (!fires(net, t, m, after)) continue;
            std::string label = net.transitions[t];
            // In a label such as O.s12+ the digits start at the fourth character, and stoul stops
            // at the sign. This fits only nets whose labels all have that shape.
            uint32_t x = static_cast<uint32_t>(std::stoul(label.substr(3)));
            // Inputs are left out, so two states with one code that differ only in enabled inputs
            // are not in conflict.
            if (!g.input[x]) enabled.insert(x);
            if (seen.insert(after).second) work.push_back(after);
            // Starting at t + 1 takes each unordered pair once per marking, and the set keeps a
            // pair that is concurrent in many markings from counting again.
            for (uint32_t u = t + 1; u < net.transitions.size(); u++) {
                Marking other;
                // Concurrent means that both are enabled here and each can still fire after the
                // other; two transitions competing for one token fail this. The result goes to
                // both because after must stay the marking behind t for the next u.
                if (fires(net, u, m, other) && fires(net, u, after, both) && fires(net, t, other, both))
                    pairs.insert({t, u});
            }
        }
        // A state that enables no non-input signal adds the empty set, which differs from any
        // other set and so can put its code in conflict.
        enabledByCode[code].insert(enabled);
    }
    NetEffects f;
    f.states = static_cast<uint32_t>(seen.size());
    // This counts codes, not states: three states of one code that enable {1}, {1} and {2} add 1.
    for (const auto& c : enabledByCode) f.conflictCodes += c.second.size() > 1;
    f.concurrentPairs = pairs.size();
    return f;
}

void expectSame(const NetEffects& seen, const NetEffects& expected) {
    EXPECT_EQ(seen.states, expected.states);
    EXPECT_EQ(seen.conflictCodes, expected.conflictCodes);
    EXPECT_EQ(seen.concurrentPairs, expected.concurrentPairs);
}

TEST(Effects, AgreeWithTheMarkingsOfRandomConsistentStgs) {
    // The seed is fixed and the remainder is taken directly, so every run draws the same nets.
    std::mt19937 random(2);
    auto next = [&random](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    uint32_t compared = 0, withConflicts = 0, changed = 0;
    // The bound on i ends the loop if too few nets qualify, and the check of compared after it
    // then fails.
    for (int i = 0; compared < 300 && i < 20000; i++) {
        CyclicStg g = randomCyclicStg(next);
        if (!exploreStates(g.net).overfilledPlaces.empty()) continue;
        SCOPED_TRACE("net " + std::to_string(i));
        NetStates states;
        ASSERT_EQ(exploreNet(g.net, 100000, states), Exploration::Complete);
        Signals signals = signalsOf(g.net);
        StateCodes codes;
        std::string signal;
        ASSERT_TRUE(stateCodes(states.graph, signals, codes, signal)) << signal;
        NetEffects before = effectsOf(states, codes, signals);
        expectSame(before, reference(g, g.net));

        // One new place from a random set to a random transition.
        StgNet reduced = g.net;
        addRandomPlace(reduced, next);
        // The original net has been compared by now, but the round counts only when its reduced
        // form is compared as well.
        if (!exploreStates(reduced).overfilledPlaces.empty()) continue;
        ReducedStates after;
        ASSERT_EQ(exploreReduced(g.net, states, reduced, 100000, after), Exploration::Complete);
        // A new place can only forbid firings, so each sequence of the reduced net is also one of
        // the original and reaches the same code. That is why the codes of the original serve
        // here.
        NetEffects effects = effectsOf(after, codes, signals);
        expectSame(effects, reference(g, reduced));
        compared++;
        withConflicts += before.conflictCodes > 0;
        changed += effects.conflictCodes != before.conflictCodes;
    }
    EXPECT_EQ(compared, 300u);
    // The sample must hold conflicts, and reductions that change them.
    EXPECT_GT(withConflicts, 30u);
    // If no reduction changed the conflicts, figures simply carried over from the original net
    // would pass as well.
    EXPECT_GT(changed, 15u);
}

TEST(Effects, AgreeWithTheMarkingsOfTheShippedExamples) {
    for (const char* name : {"call", "celement", "choice", "handshake", "pipeline", "sequencer"}) {
        SCOPED_TRACE(name);
        StgNet net = netOf(readFile(std::string(VEXIL_SOURCE_DIR) + "/examples/" + name + ".g"));
        NetStates states;
        ASSERT_EQ(exploreNet(net, 100000, states), Exploration::Complete);
        Signals signals = signalsOf(net);
        StateCodes codes;
        std::string signal;
        ASSERT_TRUE(stateCodes(states.graph, signals, codes, signal)) << signal;
        // The other token game reads signal numbers out of generated labels, which the examples do
        // not have, so the shared one is used here.
        NetEffects expected = markingFigures(net);
        expectSame(effectsOf(states, codes, signals), expected);
        EXPECT_GT(expected.states, 1u);
        // Every single-transition reduction whose net stays safe.
        std::string text = readFile(std::string(VEXIL_SOURCE_DIR) + "/examples/" + name + ".g");
        for (uint32_t from = 0; from < net.transitions.size(); from++)
            for (uint32_t to = 0; to < net.transitions.size(); to++) {
                if (from == to || net.transitions[to][0] == 'i') continue;
                AppliedReduction r;
                r.set = {from};
                r.delayed = to;
                // The parity gives some reductions a token and others none without running each
                // pair twice: from 2 to 3 has one, from 2 to 4 has none.
                r.tokens = (from + to) % 2;
                std::vector<std::string> places;
                // The reduction goes through the .g text and is read back, yet the signals and
                // codes used below are those of the original, so the transitions must keep their
                // numbers.
                StgNet reduced = netOf(rewriteGText(text, net, {r}, places));
                ReducedStates after;
                if (exploreReduced(net, states, reduced, 100000, after) != Exploration::Complete) continue;
                SCOPED_TRACE(net.transitions[from] + " to " + net.transitions[to]);
                expectSame(effectsOf(after, codes, signals), markingFigures(reduced));
            }
    }
}

}  // namespace
