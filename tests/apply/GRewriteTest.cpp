/*
 * Checks that reductions are written into the text of a net as new places, leaving the rest of the
 * text alone. Each test parses a net, parses reduction lines against it, rewrites the text and
 * then compares the output directly or reads it back as a net. The reductions refer to transitions
 * by index, so they must be parsed against the same net that is passed to the rewrite.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "ApplyTestNets.h"
#include "PrefixChecks.h"
#include "apply/GRewrite.h"
#include "unfold/GReader.h"

namespace {

// Keeps one entry per line in the given order, which the tests rely on to match each reduction
// with its place name. A line that does not parse fails the test but still adds an entry.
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

// A missing name fails the test without stopping it and returns the number of places, which is no
// valid index.
uint32_t placeIndex(const StgNet& net, const std::string& name) {
    auto found = std::find(net.places.begin(), net.places.end(), name);
    EXPECT_NE(found, net.places.end()) << name;
    return static_cast<uint32_t>(found - net.places.begin());
}

// The transitions with an arc into (or out of) the place.
std::vector<std::string> around(const StgNet& net, uint32_t place, bool into) {
    std::vector<std::string> names;
    for (uint32_t t = 0; t < net.transitions.size(); t++) {
        // An arc into a place is stored with the transition that fills it, in its postset; an arc
        // out of it is in the preset of the transition that it enables.
        const std::vector<uint32_t>& arcs = into ? net.postset[t] : net.preset[t];
        if (std::count(arcs.begin(), arcs.end(), place)) names.push_back(net.transitions[t]);
    }
    return names;
}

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
    // This position never moves back, so the original lines must turn up in their original order,
    // with added lines skipped in between.
    size_t at = 0;
    for (const std::string& line : before) {
        std::string expected = line == ".marking { idle }" ? ".marking { idle cr2 }" : line;
        while (at < after.size() && after[at] != expected) at++;
        EXPECT_LT(at, after.size()) << "lost: " << line;
    }
    EXPECT_EQ(after.back(), ".end");

    StgNet reduced = netOf(out);
    // Reading the new text back must give the same transitions in the same order, so that indexes
    // from the original net remain valid.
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
    // Only idle and cr2 are marked; the other two reductions carry no token.
    EXPECT_EQ(marked.size(), 2u);
}

TEST(GRewrite, NewNamesAvoidEveryWordOfTheNet) {
    // cr1 is a place, cr2 a signal, cr3 an implicit place's end; cr4 only in a comment.
    const std::string text =
        ".outputs a cr2\n.graph\na+ cr1\ncr1 a-\na- cr2+\ncr2+ cr2-\ncr2- a+\n.marking {<cr2-,a+>}  # cr4\n.end\n";
    StgNet net = netOf(text);
    std::vector<std::string> names;
    std::string out = rewriteGText(text, net, parseAll(net, {"O.a+ -1-> O.cr2+", "O.cr2- --> O.a-"}), names);
    // The words cr1 and cr2 are taken, so numbering starts at cr3. A mention inside a comment does
    // not reserve a name, which leaves cr4 free.
    EXPECT_EQ(names, (std::vector<std::string>{"cr3", "cr4"}));
    StgNet reduced = netOf(out);
    EXPECT_EQ(reduced.places.size(), net.places.size() + 2);
    // The marked place goes in before the closing brace, so the comment behind it survives.
    EXPECT_NE(out.find(".marking {<cr2-,a+> cr3 }  # cr4\n"), std::string::npos) << out;
}

TEST(GRewrite, MarkingAddedWhereThereIsNoneAndLineEndsKept) {
    // Uses carriage returns and has no line break after .end; both must come through the rewrite
    // unchanged.
    const std::string text = ".outputs a\r\n.graph\r\na+ a-\r\na- p\r\np a+\r\n.end";
    StgNet net;
    std::vector<Diagnostic> warnings;  // about the missing marking
    ASSERT_TRUE(parseGText(text, "net.g", net, warnings));
    std::vector<std::string> names;
    std::string out = rewriteGText(text, net, parseAll(net, {"O.a- -1-> O.a+"}), names);
    // The added lines take over the line ending of the text, and the new marking line goes just
    // before .end.
    EXPECT_EQ(out, ".outputs a\r\n.graph\r\na+ a-\r\na- p\r\np a+\r\n# O.a- -1-> O.a+\r\na- cr1\r\ncr1 a+\r\n"
                   ".marking { cr1 }\r\n.end");
    // A marking over several lines gains the place where it closes.
    const std::string spread = ".outputs a\n.graph\na+ p\np a-\na- q\nq a+\n.marking {\n  q\n}\n.end\n";
    StgNet spreadNet = netOf(spread);
    out = rewriteGText(spread, spreadNet, parseAll(spreadNet, {"O.a- -1-> O.a+"}), names);
    EXPECT_NE(out.find("cr1 a+\n.marking {\n  q\n cr1 }\n.end\n"), std::string::npos) << out;
    // The token on q is kept beside the new one on cr1.
    EXPECT_EQ(netOf(out).initialMarking.size(), 2u);
}

}  // namespace
