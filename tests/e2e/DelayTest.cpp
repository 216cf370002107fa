#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PrefixFixture.h"
#include "model/Prefix.h"
#include "model/PrefixReader.h"

// --delay NAME lists of the full output exactly the lines that delay NAME, and
// its error stream is that of the searches it runs.

namespace {

std::string corpusDirectory() {
    const char* corpus = std::getenv("CORPUS");
    if (corpus && *corpus) return corpus;
    return std::string(VEXIL_SOURCE_DIR) + "/../shared/corpus";
}

bool exists(const std::string& path) { return std::ifstream(path).good(); }

// A member of a family of tools/unfold/bench/family.sh, unfolded.
TempFile familyPrefix(const std::string& kind, unsigned n) {
    std::string script = std::string(VEXIL_SOURCE_DIR) + "/tools/unfold/bench/family.sh";
    TempFile stg(runProgram("/bin/bash", {script, kind, std::to_string(n)}).out);
    TempFile prefix{std::string()};
    EXPECT_EQ(runProgram(VEXIL_UNFOLD_BINARY, {stg.path(), prefix.path()}).status, 0) << kind;
    return prefix;
}

// Nets with reductions for several transitions, of several shapes: with one
// and with many maximal sets per transition, with initial tokens, with
// inputs and dummies that are never delayed.
struct Nets {
    std::vector<TempFile> families;
    std::vector<std::string> paths;

    Nets() {
        for (const char* name : {"pipeline", "call"})
            paths.push_back(std::string(VEXIL_SOURCE_DIR) + "/examples/" + name + ".mci");
        const std::pair<const char*, unsigned> members[] = {{"pipeline", 2}, {"handshakes", 3}, {"options", 1},
                                                            {"modes", 2}};
        for (const auto& m : members) {
            families.push_back(familyPrefix(m.first, m.second));
            paths.push_back(families.back().path());
        }
        for (const char* name : {"balsa-concur", "balsa-fetch", "balsa-variable", "balsa-callmux"}) {
            std::string path = corpusDirectory() + "/" + name + ".mci";
            if (exists(path)) paths.push_back(path);
        }
    }
};

// The transition labels of a prefix file, in net order, each once.
std::vector<std::string> labels(const std::string& path) {
    Prefix* prefix = loadPrefix(path.c_str());
    std::vector<std::string> names;
    for (uint32_t i = 0; i < prefix->net->transitionCount(); i++) {
        std::string name = prefix->net->transition(i)->name();
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    delete prefix->net;
    delete prefix;
    return names;
}

// The lines of a listing whose delayed transition (after the arrow) is t.
std::string linesDelaying(const std::string& listing, const std::string& t) {
    std::istringstream in(listing);
    std::string kept;
    for (std::string line; std::getline(in, line);)
        if (line.size() > t.size() + 2 && line.compare(line.size() - t.size() - 2, t.size() + 2, "> " + t) == 0)
            kept += line + "\n";
    return kept;
}

size_t lineCount(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

// The XOR statistics lines of an error stream, in order.
std::string xorLines(const std::string& err) {
    std::string lines;
    for (size_t at = err.find("\n XOR set tree: "); at != std::string::npos; at = err.find("\n XOR set tree: ", at + 1))
        lines += err.substr(at, err.find('\n', at + 1) - at);
    return lines;
}

TEST(Delay, EachTransitionGetsItsLinesOfTheFullOutput) {
    Nets nets;
    for (const std::string& path : nets.paths) {
        SCOPED_TRACE(path);
        RunResult full = runProgram(VEXIL_BINARY, {"-j", "2", path});
        ASSERT_LT(full.status, 2) << full.err;
        std::string relation = full.err.substr(0, full.err.find('\n', 1));
        ASSERT_EQ(relation.rfind("\nConcurrency relation: ", 0), 0u);
        std::string searchedXor;
        std::vector<std::string> searched = {"-j", "2"};
        for (const std::string& t : labels(path)) {
            RunResult r = runProgram(VEXIL_BINARY, {"--delay", t, path});
            std::string expected = linesDelaying(full.out, t);
            EXPECT_EQ(r.out, expected) << t;
            EXPECT_NE(r.err.find(relation + "\n"), std::string::npos) << t;
            EXPECT_TRUE(endsWith(r.err, "\nNumber of valid concurrency reductions: " +
                                            std::to_string(lineCount(expected)))) << t << r.err;
            bool warned = r.err.rfind("\nWarning: --delay " + t + ": ", 0) == 0;
            EXPECT_EQ(r.status, warned ? 1 : full.status) << t;
            if (warned) {
                EXPECT_EQ(xorLines(r.err), "") << t;
                continue;
            }
            searchedXor += xorLines(r.err);
            searched.push_back("--delay=" + t);
        }
        // Every search once, in net order: the figures of the full run.
        EXPECT_EQ(searchedXor, xorLines(full.err));
        searched.push_back(path);
        RunResult all = runProgram(VEXIL_BINARY, searched);
        EXPECT_EQ(all.out, full.out);
        EXPECT_EQ(all.err, full.err);
        EXPECT_EQ(all.status, full.status);
    }
}

// Two concurrent branches; the one on the left goes through dummy x, which
// reaches input a; the right one is output b. Output z never occurs.
TempFile namesNet() {
    PrefixBuilder b;
    b.places({"p1", "p2", "p3", "p4", "p5"}).transitions({"d.x", "i.a+", "O.b+", "O.b-/2", "O.z+"});
    uint32_t x = b.event("d.x"), a = b.event("i.a+"), plus = b.event("O.b+"), minus = b.event("O.b-/2");
    b.initial("p1", {x});
    b.condition("p2", x, {a});
    b.condition("p3", a, {});
    b.initial("p4", {plus});
    b.condition("p5", plus, {minus});
    b.condition("p4", minus, {});
    return b.write();
}

TEST(Delay, NamesThatSelectNoSearch) {
    TempFile file = namesNet();
    const std::string Dead = "\nWarning: signal z is dead\n";
    struct Case {
        std::vector<std::string> names;
        std::string messages;  // on stderr, before the relation line if any
        int status;
    };
    const Case cases[] = {
        {{"d.x"}, "\nWarning: --delay d.x: the dummy transition reaches an input through dummies and is never delayed\n",
         1},
        {{"i.a+"}, "\nWarning: --delay i.a+: an input transition is never delayed\n", 1},
        {{"O.z+"}, "\nWarning: --delay O.z+: the transition has no event in the prefix and is never delayed\n", 1},
        {{"i.a+", "i.a+"}, "\nWarning: --delay i.a+: an input transition is never delayed\n", 1},
        {{"b+"}, "\nError: --delay b+: no transition has this name (did you mean O.b+?)\n", 2},
        {{"O.b-"}, "\nError: --delay O.b-: no transition has this name (did you mean O.b-/2?)\n", 2},
        {{"O.b+", "q", "O.B+"},
         "\nError: --delay q: no transition has this name\n\nError: --delay O.B+: no transition has this name\n", 2},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args;
        for (const std::string& name : c.names) args.insert(args.end(), {"--delay", name});
        args.push_back(file.path());
        RunResult r = runProgram(VEXIL_BINARY, args);
        SCOPED_TRACE(c.names[0]);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err.substr(0, Dead.size() + c.messages.size()), Dead + c.messages) << r.err;
        if (c.status == 2) EXPECT_EQ(r.err, Dead + c.messages);
        else EXPECT_TRUE(endsWith(r.err, "\nNumber of valid concurrency reductions: 0")) << r.err;
    }
}

// A handshake that forks into dummy d and output c+, joined by a-; b cycles
// on its own. vexil lists c+ --> d and d --> c+.
const char* const ForkThroughDummy =
    ".outputs a b c\n.dummy d\n.graph\na+ d c+\nd a-\nc+ a-\na- c-\nc- a+\nb+ b-\nb- b+\n"
    ".marking {<c-,a+> <b-,b+>}\n.end\n";

// The lines of a listing whose delayed transition is not a dummy.
std::string signalLines(const std::string& listing) {
    std::istringstream in(listing);
    std::string kept;
    for (std::string line; std::getline(in, line);)
        if (line.compare(line.rfind("> ") + 2, 2, "d.") != 0) kept += line + "\n";
    return kept;
}

// An error stream without the warnings that --delay gives for a transition
// that is never delayed.
std::string withoutDelayWarnings(std::string err) {
    for (size_t at; (at = err.find("\nWarning: --delay ")) != std::string::npos;)
        err.erase(at, err.find('\n', at + 1) + 1 - at);
    return err;
}

// --signals is --delay of every signal transition: the full output's lines
// that delay no dummy, and the statistics of the searches of those only.
TEST(Signals, ListsTheLinesOfTheFullOutputThatDelaySignals) {
    TempFile fork(ForkThroughDummy);
    std::vector<std::vector<std::string>> inputs = {{VEXIL_SOURCE_DIR "/examples/call.mci"},
                                                    {VEXIL_SOURCE_DIR "/examples/call.g"},
                                                    {"--stg", fork.path()}};
    std::string gcd = corpusDirectory() + "/balsa-gcd-core.mci";
    if (exists(gcd)) inputs.push_back({gcd});
    for (const std::vector<std::string>& input : inputs) {
        SCOPED_TRACE(input.back());
        RunResult full = runProgram(VEXIL_BINARY, input);
        ASSERT_LT(full.status, 2) << full.err;
        std::vector<std::string> args = {"--signals"};
        args.insert(args.end(), input.begin(), input.end());
        RunResult r = runProgram(VEXIL_BINARY, args);
        std::string expected = signalLines(full.out);
        EXPECT_EQ(r.out, expected);
        EXPECT_EQ(r.status, full.status);
        EXPECT_TRUE(endsWith(r.err, "\nNumber of valid concurrency reductions: " + std::to_string(lineCount(expected))));

        // The same searches as --delay of each signal transition, so none of a dummy.
        std::string path = input.back();
        TempFile unfolded{std::string()};
        if (input.size() > 1 || endsWith(path, ".g")) {
            ASSERT_EQ(runProgram(VEXIL_UNFOLD_BINARY, {path, unfolded.path()}).status, 0);
            path = unfolded.path();
        }
        args.clear();
        for (const std::string& t : labels(path))
            if (t.compare(0, 2, "d.") != 0) args.insert(args.end(), {"--delay", t});
        args.insert(args.end(), input.begin(), input.end());
        RunResult delayed = runProgram(VEXIL_BINARY, args);
        EXPECT_EQ(r.err, withoutDelayWarnings(delayed.err));
        EXPECT_LT(xorLines(r.err).size(), xorLines(full.err).size());
    }
    // Dummy d has its line in the full output only.
    RunResult full = runProgram(VEXIL_BINARY, {"-q", "--stg", fork.path()});
    EXPECT_EQ(full.out, "O.c+ --> d.d\nd.d --> O.c+\n");
}

// With --delay, --signals keeps the named signal transitions; a named dummy
// is a warning, and its search does not run.
TEST(Signals, WithDelayOnlyTheNamedSignalTransitions) {
    TempFile fork(ForkThroughDummy);
    struct Case {
        std::vector<std::string> args;
        std::string out, warning;
        int status;
    };
    const Case cases[] = {
        {{"--delay", "O.c+"}, "d.d --> O.c+\n", "", 0},
        {{"--delay", "d.d", "--delay", "O.c+"}, "d.d --> O.c+\n",
         "\nWarning: --delay d.d: a dummy transition, and --signals lists none\n", 1},
        {{"--delay", "d.d"}, "", "\nWarning: --delay d.d: a dummy transition, and --signals lists none\n", 1},
        {{"--delay", "O.b+"}, "", "", 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"-q", "--signals"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"--stg", fork.path()});
        RunResult r = runProgram(VEXIL_BINARY, args);
        SCOPED_TRACE(c.args.back());
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.warning);
        EXPECT_EQ(r.status, c.status);
    }
}

}  // namespace
