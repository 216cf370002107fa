/*
 * Calls the steps behind vexil-apply directly: rewriting a net with its reductions, the one-line
 * check, the net of a prefix file and the effects table. Most tests read a sample net, turn
 * reduction lines into values with parsedAll and compare the resulting text exactly, state counts
 * included. A change to the pipeline or the call element therefore changes expected numbers here.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "ApplyTestNets.h"
#include "PrefixChecks.h"
#include "PrefixFixture.h"
#include "apply/ApplyCommand.h"
#include "apply/ApplyRun.h"
#include "apply/GRewrite.h"

namespace {

const std::string PipelineText = readFile(std::string(VEXIL_SOURCE_DIR) + "/examples/pipeline.g");

// A refused line fails the test but still adds its entry, so the result keeps one entry per line,
// in order.
std::vector<AppliedReduction> parsedAll(const StgNet& net, const std::vector<std::string>& lines) {
    std::vector<AppliedReduction> reductions;
    for (const std::string& line : lines) {
        AppliedReduction r;
        std::string problem;
        EXPECT_TRUE(parseReduction(line, net, r, problem)) << problem;
        reductions.push_back(r);
    }
    return reductions;
}

// The call element has two instances of r- that the reductions name apart.
TEST(ApplyRun, EachDelayedTransitionOnceInTheOrderOfTheReductions) {
    StgNet net = netOf(CallElementText);
    std::vector<AppliedReduction> reductions =
        parsedAll(net, {"i.a+ --> O.r-/2", "i.r1- --> O.r-/1", "i.a-/1 --> O.r-/2"});
    std::vector<std::string> places;
    StgNet reduced = netOf(rewriteGText(CallElementText, net, reductions, places));
    std::vector<std::string> names;
    // delayedIn answers with transition numbers of the reduced net, so the names are looked up
    // there and not in the original.
    for (uint32_t t : delayedIn(net, reduced, reductions)) names.push_back(reduced.transitions[t]);
    // Three reductions give two names: O.r-/2 is delayed by the first and the third and keeps its
    // first position.
    EXPECT_EQ(names, (std::vector<std::string>{"O.r-/2", "O.r-/1"}));
}

// The pipeline's 12 states shrink to 10 when la+ waits for ra+, and to 8 when la- also waits for
// ra-. Making rr+ wait for la+, which itself comes after rr+, leaves 2: the initial marking and
// the one after lr+, where nothing can fire.
TEST(ApplyRun, CheckLinesNameTheReductionsAndTheOutcome) {
    StgNet net = netOf(PipelineText);
    OriginalStates states = exploreOriginal(net, DefaultMaxStates);
    const struct {
        std::vector<std::string> reductions;
        // 0 sets no bound; with 3 the line gives the limit in place of a verdict.
        size_t maxEvents;
        bool passes;
        const char* line;
    } cases[] = {
        {{"i.ra+ --> O.la+"}, 0, true,
         "i.ra+ --> O.la+: safe, no new deadlock, O.la+ occurs, never starved (state graph, 10 states)\n"},
        {{"i.ra+ --> O.la+", "i.ra- --> O.la-"}, 0, true,
         "L: safe, no new deadlock, O.la+ occurs, O.la- occurs, never starved (state graph, 8 states)\n"},
        {{"O.la+ --> O.rr+"}, 0, false,
         "O.la+ --> O.rr+: safe, new deadlock after i.lr+ (marked: <lr+,rr+> <ra-,rr+>), O.rr+ never occurs (state "
         "graph, 2 states)\n"},
        {{"i.ra+ --> O.la+"}, 3, false,
         "i.ra+ --> O.la+: the prefix has more than 3 events, the limit given with --max-events\n"},
    };
    for (const auto& c : cases) {
        std::string label = c.reductions.size() > 1 ? "L" : c.reductions[0], line;
        EXPECT_EQ(checkApplied(label, PipelineText, net, states, parsedAll(net, c.reductions), c.maxEvents, line),
                  c.passes) << label;
        EXPECT_EQ(line, c.line);
    }
}

// The model is named after the file, without its folder and ".mci".
TEST(ApplyRun, NetOfAPrefixFileNamedAfterTheFile) {
    char dir[] = "/tmp/vexil-net-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // A ring of p, a+, q, a- and p again. The events are made first because each condition names
    // its producer and its consumers; the second p has no consumers, as a- is a cut-off.
    PrefixBuilder b;
    b.places({"p", "q"}).transitions({"O.a+", "O.a-"});
    uint32_t up = b.event("O.a+"), down = b.event("O.a-");
    b.initial("p", {up});
    b.condition("q", up, {down});
    b.condition("p", down, {});
    b.cutOff(down, 0);
    // Only one trailing .mci is dropped, so x.mci.mci gives x.mci, and none when nothing would be
    // left.
    const std::pair<const char*, const char*> names[] = {
        {"ring.mci", ".model ring\n"}, {"ring", ".model ring\n"}, {"x.mci.mci", ".model x.mci\n"}, {".mci", ".model .mci\n"}};
    for (const auto& n : names) {
        std::string path = std::string(dir) + "/" + n.first;
        std::vector<unsigned char> bytes = b.bytes();
        // The unnamed stream closes at the end of this statement, so the bytes are in the file
        // before it is read.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        std::string text, problem;
        EXPECT_TRUE(netOfPrefixFile(path.c_str(), text, problem)) << problem;
        EXPECT_NE(text.find(n.second), std::string::npos) << text;
        StgNet read = netOf(text);
        EXPECT_EQ(read.transitions, (std::vector<std::string>{"O.a+", "O.a-"}));
        EXPECT_EQ(std::set<std::string>(read.places.begin(), read.places.end()), (std::set<std::string>{"p", "q"}));
        // Each file goes before the next, since rmdir at the end removes only an empty folder.
        std::remove(path.c_str());
    }
    PrefixBuilder bad;
    bad.places({"p"}).transitions({"x.y+"});
    bad.initial("p", {bad.event("x.y+")});
    std::string path = std::string(dir) + "/bad.mci";
    std::vector<unsigned char> bytes = bad.bytes();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::string text, problem;
    EXPECT_FALSE(netOfPrefixFile(path.c_str(), text, problem));
    EXPECT_EQ(problem, "transition x.y+ cannot be written in the .g format");
    std::remove(path.c_str());
    rmdir(dir);
}

// The first reduction removes 4 concurrent pairs and the second 2, so sorting has to swap the
// rows. A failing check is only a value in its row: the call still returns true.
TEST(ApplyRun, EffectsRowsInTheOrderAsked) {
    StgNet net = netOf(PipelineText);
    std::vector<AppliedReduction> reductions = parsedAll(net, {"O.la+ --> O.rr+", "i.ra+ --> O.la+"});
    const std::string Header = "reduction,states,states_after,conflict_codes,conflict_codes_after,concurrent_pairs,"
                               "concurrent_pairs_removed,check\n";
    const std::string Stops = "O.la+ --> O.rr+,12,2,0,0,4,4,fails\n", Waits = "i.ra+ --> O.la+,12,10,0,0,4,2,passes\n";
    ApplyOptions o;
    o.format = "csv";
    std::string out;
    ASSERT_TRUE(effectsOutput(o, PipelineText, net, reductions, out));
    EXPECT_EQ(out, Header + Stops + Waits);
    o.sort = "concurrency";  // the most pairs removed last
    ASSERT_TRUE(effectsOutput(o, PipelineText, net, reductions, out));
    EXPECT_EQ(out, Header + Waits + Stops);
}

// A new place with a token can give a reduced net more states than the
// original: a row whose graph is above the limit takes its figures and check
// from BDDs, as --check does, so that no limit gives a row fewer figures than a
// lower one.
TEST(ApplyRun, EffectsOfAReducedGraphAboveTheLimitFromBdds) {
    StgNet net = netOf(CallElementText);
    std::vector<AppliedReduction> reductions = parsedAll(net, {"O.a1+ -1-> O.r+", "i.r1- --> O.r+"});
    ApplyOptions o;
    o.format = "csv";
    std::string unlimited;
    ASSERT_TRUE(effectsOutput(o, CallElementText, net, reductions, unlimited));
    // The token in the new place lets the first r+ go without waiting, and the reduced net has 22
    // states against 17. The limits below are set around these two numbers, so the test stops here
    // if they change.
    ASSERT_NE(unlimited.find("\nO.a1+ -1-> O.r+,17,22,2,2,0,0,fails\n"), std::string::npos) << unlimited;
    for (uint64_t limit : {16, 17, 21}) {  // the original above it; then only the first reduced net
        o.maxStates = limit;
        std::string out;
        ASSERT_TRUE(effectsOutput(o, CallElementText, net, reductions, out));
        EXPECT_EQ(out, unlimited) << "--max-states " << limit;
    }
}

// --stable leaves out the markings between the call element's dummies on
// every path: the state graphs, the original on BDDs, and a reduced graph
// above the limit on BDDs.
TEST(ApplyRun, StableCountsTheSameOnTheGraphsAndOnBdds) {
    StgNet net = netOf(CallElementText);
    std::vector<AppliedReduction> reductions = parsedAll(net, {"O.a1+ -1-> O.r+", "i.r1- --> O.r+"});
    ApplyOptions o;
    o.format = "csv";
    o.stable = true;
    std::string unlimited;
    ASSERT_TRUE(effectsOutput(o, CallElementText, net, reductions, unlimited));
    // The markings between r1+ and c1 and between r2+ and c2 drop out, so 17 states count as 15.
    // When r+ waits for r1-, which itself needs r+, just 3 remain: idle, and req marked with m1 or
    // with m2.
    EXPECT_NE(unlimited.find("\nO.a1+ -1-> O.r+,15,18,0,2,0,0,fails\ni.r1- --> O.r+,15,3,0,0,0,0,fails\n"),
              std::string::npos) << unlimited;
    // Counted with or without the markings between dummies, the original (17 or 15) is above 14
    // but not above 17, and the first reduced net (22 or 18) is above all three limits.
    for (uint64_t limit : {14, 16, 17}) {
        o.maxStates = limit;
        std::string out;
        ASSERT_TRUE(effectsOutput(o, CallElementText, net, reductions, out));
        EXPECT_EQ(out, unlimited) << "--max-states " << limit;
    }
}

}  // namespace
