/*
 * Tests the two ways a net is written out: as a DOT graph and as .g text. The graph is laid out by
 * the real dot program, and its plain output is counted against the reduced net; without dot that
 * test is skipped. The .g text is written from the net of a prefix and read back with netOf, and
 * structureOf makes the two nets comparable by names.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

#include "ApplyTestNets.h"
#include "PrefixChecks.h"
#include "PrefixFixture.h"
#include "apply/DotGraph.h"
#include "apply/GRewrite.h"
#include "apply/NetText.h"
#include "model/Prefix.h"
#include "model/PrefixReader.h"

namespace {

// Looks through the folders of PATH in order and returns the first executable match, or an empty
// string when there is none or PATH is not set.
std::string onPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return dir + "/" + program;
    return "";
}

TEST(DotGraph, ParsesBackWithImplicitPlacesAsArcsAndNewPlacesInRed) {
    std::string dot = onPath("dot");
    if (dot.empty()) GTEST_SKIP() << "dot (graphviz) is not installed";
    StgNet net = netOf(CallElementText);
    // The first reduction adds a place with arcs from r1+ and c2 and one to r+; the second adds a
    // place with one arc in and one out, and its -1-> gives that place a token.
    std::vector<AppliedReduction> reductions(2);
    std::string problem;
    ASSERT_TRUE(parseReduction("{i.r1+,d.c2} --> O.r+", net, reductions[0], problem));
    ASSERT_TRUE(parseReduction("i.a-/1 -1-> O.a1-", net, reductions[1], problem));
    std::vector<std::string> names;
    StgNet reduced = netOf(rewriteGText(CallElementText, net, reductions, names));
    // The quotes in the title must be escaped: bare ones would end the DOT string early and dot
    // would reject the graph.
    TempFile graph(dotGraph(reduced, "call \"reduced\"", names));
    RunResult r = runProgram(dot, {"-Tplain", graph.path()});
    ASSERT_EQ(r.status, 0) << r.err;

    // Expected: every transition and explicit place a node; one arc per implicit place.
    size_t explicitPlaces = 0, arcs = 0;
    // Arcs are counted from both sides of each place. An implicit place such as <r1+,c1> is found
    // twice, after r1+ and before c1, but is drawn as a single arc, so one is taken off.
    for (uint32_t p = 0; p < reduced.places.size(); p++) {
        bool implicit = reduced.places[p][0] == '<';
        explicitPlaces += !implicit;
        for (uint32_t t = 0; t < reduced.transitions.size(); t++)
            arcs += (std::count(reduced.preset[t].begin(), reduced.preset[t].end(), p) +
                     std::count(reduced.postset[t].begin(), reduced.postset[t].end(), p));
        if (implicit) arcs--;  // two arcs drawn as one
    }
    std::map<std::string, std::string> labels;
    size_t edges = 0, redNodes = 0, redEdges = 0, tokens = 0;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string kind, name, skip, label;
        words >> kind >> name;
        bool red = line.find(" red") != std::string::npos;
        if (kind == "node") {
            // In dot's plain format x, y, width and height stand between the name of a node and
            // its label.
            for (int i = 0; i < 4; i++) words >> skip;
            words >> label;
            labels[name] = label;
            redNodes += red;
        } else if (kind == "edge") {
            edges++;
            redEdges += red;
            tokens += line.find("\xE2\x97\x8F") != std::string::npos;  // a token on an implicit place
        }
    }
    EXPECT_EQ(labels.size(), reduced.transitions.size() + explicitPlaces);
    EXPECT_EQ(edges, arcs);
    // The two new places, with 3 + 2 = 5 arcs between them.
    EXPECT_EQ(redNodes, 2u);
    EXPECT_EQ(redEdges, 5u);
    EXPECT_EQ(tokens, 0u);  // idle and cr2 are explicit
    EXPECT_EQ(labels["t0"], "\"r1+\"");  // plain quotes labels with punctuation
    size_t marked = 0;
    // A marked explicit place has the token mark as its label: idle from .marking, and the new
    // place that starts with a token.
    for (const auto& l : labels) marked += l.second == "\xE2\x97\x8F";
    EXPECT_EQ(marked, 2u);
}

// Places, transitions, arcs and marking by name.
std::set<std::string> structureOf(const StgNet& net) {
    // Names replace indices, so nets that number their places or transitions differently still
    // compare equal.
    std::set<std::string> s;
    for (uint32_t t = 0; t < net.transitions.size(); t++) {
        for (uint32_t p : net.preset[t]) s.insert(net.places[p] + " -> " + net.transitions[t]);
        for (uint32_t p : net.postset[t]) s.insert(net.transitions[t] + " -> " + net.places[p]);
    }
    for (uint32_t p : net.initialMarking) s.insert("marked " + net.places[p]);
    return s;
}

TEST(NetText, NetOfAPrefixReadsBackAsTheSameNet) {
    StgNet net = netOf(CallElementText);
    PrefixDescription unfolding;
    std::string problem, text;
    ASSERT_TRUE(unfold(net, unfolding, problem)) << problem;
    // The description is moved from and not used again; the caller has to delete both the prefix
    // and its net.
    Prefix* prefix = buildPrefix(std::move(unfolding));
    ASSERT_TRUE(netAsGText(*prefix->net, "call", text, problem)) << problem;
    // The net is reached through the prefix, so it has to go first.
    delete prefix->net;
    delete prefix;
    EXPECT_EQ(structureOf(netOf(text)), structureOf(net));
}

TEST(NetText, PlaceNamesTheReaderWouldMisreadAreRenamed) {
    PrefixBuilder b;
    // sig is also the name of a signal and <x> has the brackets of an implicit place, so they come
    // back as p1 and p2, while q/1 keeps its name.
    b.places({"sig", "<x>", "q/1"}).transitions({"O.sig+", "O.sig-", "d.z/2"});
    uint32_t up = b.event("O.sig+"), down = b.event("O.sig-"), z = b.event("d.z/2");
    b.initial("sig", {up});
    b.condition("<x>", up, {down});
    b.condition("q/1", down, {z});
    b.condition("sig", z, {});
    Prefix* prefix = buildPrefix(PrefixDescription(b.description));
    std::string text, problem;
    ASSERT_TRUE(netAsGText(*prefix->net, "m", text, problem)) << problem;
    StgNet read = netOf(text);
    EXPECT_EQ(read.transitions, (std::vector<std::string>{"O.sig+", "O.sig-", "d.z/2"}));
    EXPECT_EQ(std::set<std::string>(read.places.begin(), read.places.end()),
              (std::set<std::string>{"p1", "p2", "q/1"}));

    // Transition 2 is d.z/2. The same net was written without trouble just before, so only the new
    // label can cause the refusal.
    prefix->net->transition(2)->label = "x.y+";
    EXPECT_FALSE(netAsGText(*prefix->net, "m", text, problem));
    EXPECT_EQ(problem, "transition x.y+ cannot be written in the .g format");
    delete prefix->net;
    delete prefix;
}

}  // namespace
