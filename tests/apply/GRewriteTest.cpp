/*
 * Checks that applying reductions to a net adds one marked or unmarked place per reduction and
 * leaves the rest of the net as it was. The first tests rewrite small texts, parse the result
 * again and look at lines, new place names, arcs and marking. The later ones take the same
 * reductions down two routes, text rewriting followed by parsing and direct building in memory,
 * and expect equal nets. Reductions refer to transitions by index, so they belong to the net they
 * were parsed or drawn for.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "ApplyTestNets.h"
#include "PrefixChecks.h"
#include "PrefixFixture.h"
#include "apply/GRewrite.h"
#include "unfold/GReader.h"

namespace {

// A line that does not parse is reported but its reduction is still pushed, so the result keeps
// one entry per line, in the order given.
std::vector<AppliedReduction> parseAll(const StgNet& net, const std::vector<std::string>& lines) {
    std::vector<AppliedReduction> result;
    for (const std::string& line : lines) {
        AppliedReduction r;
        std::string problem;
        EXPECT_TRUE(parseReduction(line, net, r, problem)) << problem;
        result.push_back(r);
    }
    return result;
}

// A missing name is reported and gives places.size(), one past the last index. No arc refers to
// that, so around() then returns an empty list rather than stopping the test.
uint32_t placeIndex(const StgNet& net, const std::string& name) {
    auto found = std::find(net.places.begin(), net.places.end(), name);
    EXPECT_NE(found, net.places.end()) << name;
    return static_cast<uint32_t>(found - net.places.begin());
}

// The transitions with an arc into (or out of) the place.
std::vector<std::string> around(const StgNet& net, uint32_t place, bool into) {
    std::vector<std::string> names;
    for (uint32_t t = 0; t < net.transitions.size(); t++) {
        // An arc into the place is stored with the transition that fills it, so "into" looks in
        // postsets and "out of" in presets. The names come out in transition index order, whatever
        // order a reduction's set was written in.
        const std::vector<uint32_t>& arcs = into ? net.postset[t] : net.preset[t];
        if (std::count(arcs.begin(), arcs.end(), place)) names.push_back(net.transitions[t]);
    }
    return names;
}

// Splits at the newline alone: a carriage return would stay at the end of its line, and a final
// newline gives no extra empty line.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(GRewrite, SeveralReductionsAddOnePlaceEachAndKeepTheText) {
    StgNet net = netOf(CallElementText);
    std::vector<std::string> names;
    std::string out = rewriteGText(CallElementText, net,
                                   parseAll(net, {"{i.r1+,d.c2} --> O.r+", "i.a-/1 -1-> O.a1-", "O.r-/2 --> d.c1"}), names);
    ASSERT_EQ(names, (std::vector<std::string>{"cr1", "cr2", "cr3"}));

    // Every original line is still there, in order; only the marking gains cr2.
    std::vector<std::string> before = linesOf(CallElementText), after = linesOf(out);
    size_t at = 0;
    for (const std::string& line : before) {
        // Of the three reductions just the second is written with a token, "-1->", so cr2 is the
        // one new name expected in the marking.
        std::string expected = line == ".marking { idle }" ? ".marking { idle cr2 }" : line;
        while (at < after.size() && after[at] != expected) at++;
        EXPECT_LT(at, after.size()) << "lost: " << line;
    }
    EXPECT_EQ(after.back(), ".end");

    StgNet reduced = netOf(out);
    EXPECT_EQ(reduced.transitions, net.transitions);
    uint32_t cr1 = placeIndex(reduced, "cr1"), cr2 = placeIndex(reduced, "cr2"), cr3 = placeIndex(reduced, "cr3");
    EXPECT_EQ(around(reduced, cr1, true), (std::vector<std::string>{"i.r1+", "d.c2"}));
    EXPECT_EQ(around(reduced, cr1, false), (std::vector<std::string>{"O.r+"}));
    EXPECT_EQ(around(reduced, cr2, true), (std::vector<std::string>{"i.a-/1"}));
    EXPECT_EQ(around(reduced, cr2, false), (std::vector<std::string>{"O.a1-"}));
    EXPECT_EQ(around(reduced, cr3, false), (std::vector<std::string>{"d.c1"}));
    std::vector<uint32_t> marked = reduced.initialMarking;
    EXPECT_TRUE(std::count(marked.begin(), marked.end(), cr2));
    EXPECT_FALSE(std::count(marked.begin(), marked.end(), cr1));
    // The two are idle, marked from the start, and cr2.
    EXPECT_EQ(marked.size(), 2u);
}

TEST(GRewrite, NewNamesAvoidEveryWordOfTheNet) {
    // cr1 is a place, cr2 a signal, cr3 an implicit place's end; cr4 only in a comment.
    const std::string text =
        ".outputs a cr2\n.graph\na+ cr1\ncr1 a-\na- cr2+\ncr2+ cr2-\ncr2- a+\n.marking {<cr2-,a+>}  # cr4\n.end\n";
    StgNet net = netOf(text);
    std::vector<std::string> names;
    std::string out = rewriteGText(text, net, parseAll(net, {"O.a+ -1-> O.cr2+", "O.cr2- --> O.a-"}), names);
    // cr1 and cr2 are words of the net, so numbering starts at the first free name, cr3. A word
    // inside a comment does not count as taken, which leaves cr4 free for the second reduction.
    EXPECT_EQ(names, (std::vector<std::string>{"cr3", "cr4"}));
    StgNet reduced = netOf(out);
    EXPECT_EQ(reduced.places.size(), net.places.size() + 2);
    EXPECT_NE(out.find(".marking {<cr2-,a+> cr3 }  # cr4\n"), std::string::npos) << out;
}

TEST(GRewrite, MarkingAddedWhereThereIsNoneAndLineEndsKept) {
    const std::string text = ".outputs a\r\n.graph\r\na+ a-\r\na- p\r\np a+\r\n.end";
    StgNet net;
    std::vector<Diagnostic> warnings;  // about the missing marking
    // A text without a marking still parses; its absence is a warning, not a failure.
    ASSERT_TRUE(parseGText(text, "net.g", net, warnings));
    std::vector<std::string> names;
    std::string out = rewriteGText(text, net, parseAll(net, {"O.a- -1-> O.a+"}), names);
    // The whole text is compared, so this fixes the layout: a comment with the reduction, the arc
    // into the place, the arc out of it, then a new marking line before .end. Added lines end in
    // CRLF like the others, and .end stays without a line end.
    EXPECT_EQ(out, ".outputs a\r\n.graph\r\na+ a-\r\na- p\r\np a+\r\n# O.a- -1-> O.a+\r\na- cr1\r\ncr1 a+\r\n"
                   ".marking { cr1 }\r\n.end");
    // A marking over several lines gains the place where it closes.
    const std::string spread = ".outputs a\n.graph\na+ p\np a-\na- q\nq a+\n.marking {\n  q\n}\n.end\n";
    StgNet spreadNet = netOf(spread);
    out = rewriteGText(spread, spreadNet, parseAll(spreadNet, {"O.a- -1-> O.a+"}), names);
    EXPECT_NE(out.find("cr1 a+\n.marking {\n  q\n cr1 }\n.end\n"), std::string::npos) << out;
    EXPECT_EQ(netOf(out).initialMarking.size(), 2u);
}

// The in-memory net equals what the rewritten text reads back as: places in
// the same order, arcs, marking and names, for every given set of reductions.
void expectSameAsText(const std::string& text, const std::vector<std::vector<AppliedReduction>>& sets) {
    StgNet net = netOf(text);
    // The frame is computed once per text and shared by the sets. Each set is applied to the
    // original net, so places do not pile up from one set to the next.
    RewriteFrame frame = rewriteFrame(text, net);
    for (const std::vector<AppliedReduction>& set : sets) {
        std::vector<std::string> names;
        StgNet read = netOf(rewriteGText(text, net, set, names));
        StgNet built = withPlaces(net, frame, set);
        // Arcs and marking hold place indices, which compare meaningfully just when both place
        // lists agree, so a difference here ends the helper.
        ASSERT_EQ(built.places, read.places) << text;
        EXPECT_EQ(built.transitions, read.transitions);
        EXPECT_EQ(built.preset, read.preset);
        EXPECT_EQ(built.postset, read.postset);
        EXPECT_EQ(built.initialMarking, read.initialMarking);
    }
}

TEST(GRewrite, PlacesInMemoryMatchTheTextOnTheExamples) {
    for (const char* name : {"call", "celement", "choice", "handshake", "interlock", "pipeline", "sequencer"}) {
        SCOPED_TRACE(name);
        const std::string text = readFile(std::string(VEXIL_SOURCE_DIR) + "/examples/" + name + ".g");
        StgNet net = netOf(text);
        // Every ordered pair of transitions, one at a time, then all of them together, half with a token.
        std::vector<std::vector<AppliedReduction>> sets(1);
        uint32_t n = static_cast<uint32_t>(net.transitions.size());
        for (uint32_t s = 0; s < n; s++)
            for (uint32_t t = 0; t < n; t++) {
                AppliedReduction r;
                r.text = net.transitions[s] + " --> " + net.transitions[t];
                r.set = {s};
                r.delayed = t;
                // The token depends on the parity of the two indices: the pair 0, 1 gets one and
                // the pair 0, 2 gets none.
                r.tokens = (s + t) % 2;
                sets.push_back({r});
                // A transition delayed by itself is tried alone but kept out of the combined set.
                // With 4 transitions that makes 16 single sets and one set of 12.
                if (s != t) sets[0].push_back(r);
            }
        expectSameAsText(text, sets);
    }
}

// Random texts: explicit and implicit places, a place and a signal named like
// a new place, arcs before and after the marking or a marking before .graph,
// markings over several lines, CRLF, no last line end; reductions of random
// sets, sometimes with the delayed transition in its own set.
TEST(GRewrite, PlacesInMemoryMatchTheTextOnRandomNets) {
    // The fixed seed gives the same texts on every run, so a failing round can be repeated by its
    // number. Adding or removing a draw changes all that follows it.
    std::mt19937 random(33);
    auto below = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    for (int round = 0; round < 300; round++) {
        SCOPED_TRACE(round);
        const std::string eol = below(4) ? "\n" : "\r\n";
        const uint32_t signals = 1 + below(4);
        std::vector<std::string> words;  // the transitions as written
        std::string text = "# cr2 in a comment" + eol + ".outputs";
        bool signalCr1 = false;  // then a word cr1 is a toggle of it, not a place
        for (uint32_t i = 0; i < signals; i++) {
            std::string name = i == 1 && below(2) ? "cr1" : "s" + std::to_string(i);
            signalCr1 = signalCr1 || name == "cr1";
            text += " " + name;
            words.push_back(name + "+");
            words.push_back(name + "-");
        }
        text += eol;
        std::vector<std::string> places;
        auto arcLines = [&](uint32_t count) {
            std::string lines;
            for (uint32_t k = 0; k < count; k++) {
                const std::string& from = words[below(uint32_t(words.size()))];
                const std::string& to = words[below(uint32_t(words.size()))];
                if (below(2)) {
                    lines += from + " " + to + eol;  // an implicit place
                    continue;
                }
                // Four times in five the place is one of p0 to p7, otherwise cr1 to cr3, or cr2 to
                // cr3 when cr1 is a signal. Names can repeat, so a place may gather several arcs.
                std::string place = below(5) ? "p" + std::to_string(below(8))
                                             : "cr" + std::to_string((signalCr1 ? 2 : 1) + below(signalCr1 ? 2 : 3));
                places.push_back(place);
                lines += from + " " + place + eol + place + " " + to + eol;
            }
            return lines;
        };
        std::string marking = ".marking {";
        // Both groups of arcs are drawn before the marking is filled, because arcLines also
        // collects the places; the marking can thus name a place whose arcs come after it.
        std::string graph = ".graph" + eol + arcLines(1 + below(6));
        std::string after = below(3) ? "" : arcLines(1 + below(3));
        // The list may hold a place twice. The search finds an earlier entry when a space follows
        // it, not when a line end does, so a place can be marked twice; such a text is skipped
        // when it fails to parse.
        for (const std::string& p : places)
            if (below(3) == 0 && marking.find(" " + p + " ") == std::string::npos) marking += " " + p + (below(4) ? " " : eol);
        marking += "}" + eol;
        if (below(4) == 0) text += marking + graph + after;
        else text += graph + marking + after;
        text += ".end";
        if (below(3)) text += eol;
        StgNet net;
        std::vector<Diagnostic> messages;
        if (!parseGText(text, "net.g", net, messages)) continue;  // a place marked twice
        std::vector<std::vector<AppliedReduction>> sets;
        for (uint32_t k = 0; k < 4; k++) {
            std::vector<AppliedReduction> set;
            // Zero to three reductions: with none, the net built in memory must equal the
            // unchanged one.
            for (uint32_t count = below(4); count > 0; count--) {
                AppliedReduction r;
                r.text = "random";
                // Drawn with repeats and unsorted, so a set such as {2, 0, 2} can occur and both
                // routes must treat it alike.
                for (uint32_t m = 1 + below(3); m > 0; m--) r.set.push_back(below(uint32_t(net.transitions.size())));
                r.delayed = below(uint32_t(net.transitions.size()));
                r.tokens = below(2);
                set.push_back(r);
            }
            sets.push_back(set);
        }
        expectSameAsText(text, sets);
    }
}

}  // namespace
