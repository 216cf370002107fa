#include <gtest/gtest.h>

#include <filesystem>

#include "unfold/GReader.h"
#include "PrefixChecks.h"
#include "PrefixFixture.h"
#include "unfold/Unfolder.h"

namespace {

PrefixDescription unfolded(const StgNet& net) {
    PrefixDescription prefix;
    std::string problem;
    EXPECT_TRUE(unfold(net, prefix, problem)) << problem;
    return prefix;
}

TEST(Unfolder, ToggleNetGivesTheWorkedExampleFile) {
    StgNet net = netOf(".inputs a\n.graph\np1 a+\na+ p2\np2 a-\na- p1\n.marking { p1 }\n.end\n");
    RawFile expected;
    expected.words({3, 2, 1, 2})
        .words({1, 0, 1, 0, 2, 1, 2, 0, 1, 2, 0})
        .words({2, 0, 0, 0})
        .words({2, 2, 4})
        .text("p1").text("p2").byte(0)
        .text("i.a+").text("i.a-").byte(0);
    EXPECT_EQ(encodePrefixFile(unfolded(net)), expected.bytes);
}

// Small nets a designer would draw, and the shipped examples, which must also
// match their prefix files.
struct NamedNet {
    const char* name;
    const char* text;
};

const NamedNet SmallNets[] = {
    {"mutex", ".inputs r1 r2 r3\n.outputs g1 g2 g3\n.graph\n"
              "r1+ g1+\nfree g1+ g2+ g3+\ng1+ r1-\nr1- g1-\ng1- free r1+\n"
              "r2+ g2+\ng2+ r2-\nr2- g2-\ng2- free r2+\n"
              "r3+ g3+\ng3+ r3-\nr3- g3-\ng3- free r3+\n"
              ".marking { free <g1-,r1+> <g2-,r2+> <g3-,r3+> }\n"},
    {"muller pipeline", ".inputs c0 c3\n.outputs c1 c2\n.graph\n"
                        "c0+ c1+\nc1+ c0-\nc0- c1-\nc1- c0+\nc1+ c2+\nc2+ c1-\nc1- c2-\nc2- c1+\n"
                        "c2+ c3+\nc3+ c2-\nc2- c3-\nc3- c2+\n.marking { <c1-,c0+> <c2-,c1+> <c3-,c2+> }\n"},
    // Two concurrent choices that meet: the order decides which events are cut-offs.
    {"concurrent choices", ".inputs a b\n.outputs x\n.graph\n"
                           "p a+ a-\nq b+ b-\na+ r\na- r\nb+ s\nb- s\nr x+\ns x+\nx+ x-\nx- p q\n"
                           ".marking { p q }\n"},
    // Two one-shot users of a shared place: b+ a+ and a+ b+ differ only in
    // their Foata levels, which decide the cut-off.
    {"shared place", ".outputs a b\n.graph\ns b+ a+\nb+ s\na+ s\nready2 b+\nready1 a+\n"
                     ".marking { s ready1 ready2 }\n"},
    // A choice whose branches are concurrent inside.
    {"choice with forks", ".inputs a b\n.outputs x y\n.dummy d\n.graph\n"
                          "p a+ b+\na+ x+ y+\nb+ x+/1 y+/1\nx+ d\ny+ d\nx+/1 d\ny+/1 d\n"
                          "d a- \na- x- y-\nx- p2\ny- p3\np2 b-\np3 b-\nb- p\n.marking { p }\n"},
};

TEST(Unfolder, SmallNetsUnfoldCompleteAndSound) {
    for (const NamedNet& n : SmallNets) {
        SCOPED_TRACE(n.name);
        StgNet net = netOf(n.text);
        expectCompleteAndSound(net, unfolded(net));
    }
}

TEST(Unfolder, ShippedExamplesAreCompleteSoundAndUpToDate) {
    std::string dir = std::string(VEXIL_SOURCE_DIR) + "/examples";
    uint32_t seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".g") continue;
        seen++;
        std::string path = entry.path().string();
        SCOPED_TRACE(path);
        StgNet net;
        std::vector<Diagnostic> messages;
        ASSERT_TRUE(readGFile(path, net, messages));
        EXPECT_TRUE(messages.empty());
        PrefixDescription prefix = unfolded(net);
        expectCompleteAndSound(net, prefix);
        std::vector<unsigned char> image = encodePrefixFile(prefix);
        std::filesystem::path prefixPath = entry.path();
        std::string shipped = readFile(prefixPath.replace_extension(".mci").string());
        EXPECT_EQ(std::string(image.begin(), image.end()), shipped) << "regenerate with vexil-unfold";
    }
    EXPECT_GE(seen, 5u);
}

// Random small nets, checked against the explicit search: safe ones must
// unfold complete and sound, the others must be rejected naming a place that
// can get a second token.
StgNet randomNet(uint32_t& seed) {
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    return randomSmallNet(next);
}

TEST(Unfolder, RandomNetsAgreeWithTheStateSpace) {
    uint32_t seed = 2024, safe = 0, unsafe = 0;
    for (int i = 0; i < 400; i++) {
        StgNet net = randomNet(seed);
        SCOPED_TRACE("net " + std::to_string(i));
        StateSpace states = exploreStates(net);
        PrefixDescription prefix;
        std::string problem;
        bool ok = unfold(net, prefix, problem);
        EXPECT_EQ(ok, states.overfilledPlaces.empty()) << problem;
        if (ok) {
            safe++;
            expectCompleteAndSound(net, prefix);
            continue;
        }
        unsafe++;
        bool named = false;
        for (uint32_t p : states.overfilledPlaces)
            named = named || problem.find("second token in place " + net.places[p]) != std::string::npos;
        EXPECT_TRUE(named) << problem;
    }
    EXPECT_GT(safe, 50u);
    EXPECT_GT(unsafe, 50u);
}

TEST(Unfolder, UnsafeNetsNameThePlace) {
    struct Case {
        const char* name;
        const char* text;
        const char* message;
    } cases[] = {
        {"concurrent producers", ".inputs a b\n.graph\np a+\nq b+\na+ r\nb+ r\n.marking { p q }\n",
         "the net is not safe: firing i.a+ can put a second token in place r"},
        {"token pump", ".outputs x\n.graph\np x+\nx+ p q\n.marking { p }\n",
         "the net is not safe: firing O.x+ can put a second token in place q"},
        // q is filled by a+ and, concurrently, by b- two steps later.
        {"late second token", ".inputs a b\n.graph\np a+\na+ q\nq a-\na- p\nr b+\nb+ s\ns b-\nb- q\n"
                            ".marking { p r }\n",
         "second token in place q"},
        {"marked input of a self-loop", ".inputs a\n.graph\np a+\na+ p\nq a+\n.marking { p q }\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StgNet net = netOf(c.text);
        PrefixDescription prefix;
        std::string problem;
        bool ok = unfold(net, prefix, problem);
        EXPECT_EQ(ok, c.message == nullptr) << problem;
        if (c.message) {
            EXPECT_NE(problem.find(c.message), std::string::npos) << problem;
        }
    }
}

// Nothing held between events: every local configuration that is asked for
// again is rebuilt from the prefix, which must give the same bytes. The nets
// mix choice and concurrency so that the co-set test meets conflicts in long
// pasts.
TEST(Unfolder, LocalConfigurationsRebuiltGiveTheSamePrefix) {
    std::vector<StgNet> nets;
    for (const NamedNet& n : SmallNets) nets.push_back(netOf(n.text));
    std::string dir = std::string(VEXIL_SOURCE_DIR) + "/examples";
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".g") continue;
        StgNet net;
        std::vector<Diagnostic> messages;
        ASSERT_TRUE(readGFile(entry.path().string(), net, messages));
        nets.push_back(net);
    }
    // Two concurrent mutex users beside a pipeline of three stages.
    nets.push_back(netOf(".inputs r1 r2 c0 c3\n.outputs g1 g2 c1 c2\n.graph\n"
                         "r1+ g1+\nfree g1+ g2+\ng1+ r1-\nr1- g1-\ng1- free r1+\n"
                         "r2+ g2+\ng2+ r2-\nr2- g2-\ng2- free r2+\n"
                         "c0+ c1+\nc1+ c0-\nc0- c1-\nc1- c0+\nc1+ c2+\nc2+ c1-\nc1- c2-\nc2- c1+\n"
                         "c2+ c3+\nc3+ c2-\nc2- c3-\nc3- c2+\n"
                         ".marking { free <g1-,r1+> <g2-,r2+> <c1-,c0+> <c2-,c1+> <c3-,c2+> }\n"));
    uint32_t seed = 77;
    for (int i = 0; i < 200; i++) nets.push_back(randomNet(seed));
    for (size_t i = 0; i < nets.size(); i++) {
        SCOPED_TRACE("net " + std::to_string(i));
        PrefixDescription held, rebuilt;
        std::string problem, rebuiltProblem;
        bool ok = unfold(nets[i], held, problem);
        EXPECT_EQ(unfold(nets[i], rebuilt, rebuiltProblem, 0, 0), ok);
        EXPECT_EQ(rebuiltProblem, problem);
        if (ok) {
            EXPECT_EQ(encodePrefixFile(rebuilt), encodePrefixFile(held));
        }
    }
}

// y- and z- tie in size and are told apart by their Parikh vectors, which are
// counted only then, from that of x-, counted on demand too: the order must be
// the one the whole vectors give (z- first: y- has the smaller transition).
TEST(Unfolder, TiedSizesOrderedByParikhVectorsCountedOnDemand) {
    StgNet net = netOf(".inputs x\n.outputs y z\n.internal w\n.graph\nx+ x-\nx- y- z-\ny- w-\nz- w-\nw- x+\n"
                       ".marking { <w-,x+> }\n.end\n");
    std::vector<std::string> labels;
    PrefixDescription prefix = unfolded(net);
    for (uint32_t t : prefix.eventLabels) labels.push_back(prefix.transitions[t - 1]);
    EXPECT_EQ(labels, (std::vector<std::string>{"i.x+", "i.x-", "O.z-", "O.y-", "I.w-"}));
}

TEST(Unfolder, MaxEventsStopsALargerPrefix) {
    StgNet net = netOf(SmallNets[1].text);  // the muller pipeline
    PrefixDescription whole;
    std::string problem;
    ASSERT_TRUE(unfold(net, whole, problem));
    size_t events = whole.eventLabels.size();
    ASSERT_GT(events, 2u);
    for (size_t limit : {events, events + 1}) {
        PrefixDescription prefix;
        EXPECT_TRUE(unfold(net, prefix, problem, limit)) << problem;
        EXPECT_EQ(encodePrefixFile(prefix), encodePrefixFile(whole));
    }
    for (size_t limit : {size_t(1), events - 1}) {
        PrefixDescription prefix;
        EXPECT_FALSE(unfold(net, prefix, problem, limit));
        EXPECT_EQ(problem, "the prefix has more than " + std::to_string(limit) +
                               " events, the limit given with --max-events");
    }
}

// The hook sees every multiple of the interval up to the prefix's size, in
// order, and changes nothing in the prefix. A chain of n outputs, each firing
// once, has n events.
TEST(Unfolder, ProgressToldEveryIntervalOfEvents) {
    const size_t N = UnfoldProgressInterval;
    for (size_t n : {N - 1, N, 3 * N + 5}) {
        SCOPED_TRACE("chain of " + std::to_string(n));
        std::string text = ".outputs";
        for (size_t i = 1; i <= n; i++) text += " x" + std::to_string(i);
        text += "\n.graph\n";
        for (size_t i = 1; i <= n; i++)
            text += "p" + std::to_string(i - 1) + " x" + std::to_string(i) + "+\nx" + std::to_string(i) + "+ p" +
                    std::to_string(i) + "\n";
        text += ".marking { p0 }\n";
        StgNet net = netOf(text);
        std::vector<size_t> told;
        PrefixDescription prefix;
        std::string problem;
        ASSERT_TRUE(unfold(net, prefix, problem, 0, DefaultHeldBudget, [&](size_t events) { told.push_back(events); }));
        ASSERT_EQ(prefix.eventLabels.size(), n);
        std::vector<size_t> expected;
        for (size_t k = N; k <= n; k += N) expected.push_back(k);
        EXPECT_EQ(told, expected);
        EXPECT_EQ(encodePrefixFile(prefix), encodePrefixFile(unfolded(net)));
    }
}

TEST(Unfolder, TransitionWithoutInputPlaceIsRejected) {
    StgNet net = netOf(".inputs a\n.graph\na+ p\n.marking { p }\n");
    PrefixDescription prefix;
    std::string problem;
    EXPECT_FALSE(unfold(net, prefix, problem));
    EXPECT_EQ(problem, "transition i.a+ has no input place");
}

}  // namespace
