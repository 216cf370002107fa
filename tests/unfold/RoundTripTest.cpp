/*
 * Carries prefix descriptions through the file encoder and vexil's reader and compares what comes
 * back. One test matches a loaded model, record by record, with the 0-based view of the
 * description it was written from. The other builds a model directly from each description, prints
 * it and the one read from the file as text, and compares the strings. Its cases come from example
 * nets, generated families, random nets and one prefix made by hand. Loaded nodes are numbered
 * from 1, so comparisons with the view have to shift by one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "unfold/GReader.h"
#include "PrefixChecks.h"
#include "PrefixFixture.h"
#include "model/Labels.h"
#include "model/Prefix.h"
#include "model/PrefixReader.h"

namespace {

// Sets make the comparison independent of the order in which the reader lists the places.
std::set<std::string> namesOf(const GrowableArray<Place*>& places) {
    std::set<std::string> names;
    for (Place* p : places) names.insert(p->name());
    return names;
}

std::set<std::string> namesOf(const StgNet& net, const std::vector<uint32_t>& places) {
    std::set<std::string> names;
    for (uint32_t p : places) names.insert(net.places[p]);
    return names;
}

// vexil's reader gets back the prefix, the names and the arcs of every transition that occurs.
TEST(UnfoldRoundTrip, VexilReadsWhatIsWritten) {
    // r1+ and r2+ compete for the token in idle. Both branches pass through the shared r+ and a+,
    // and m1 or m2 remembers which side is to be acknowledged. p_unused never gets a token, so the
    // transition never cannot fire.
    StgNet net = netOf(".inputs r1 r2 a\n.outputs r a1 a2\n.dummy c1 c2\n.graph\n"
                       "idle r1+ r2+\nr1+ c1\nr2+ c2\nc1 m1 req\nc2 m2 req\nreq r+\nr+ a+\na+ done\n"
                       "done a1+ a2+\nm1 a1+\nm2 a2+\na1+ r1-\nr1- r-/1\nr-/1 a-/1\na-/1 a1-\na1- idle\n"
                       "a2+ r2-\nr2- r-/2\nr-/2 a-/2\na-/2 a2-\na2- idle\np_unused never\n.dummy never\n"
                       ".marking { idle }\n");
    PrefixDescription d;
    std::string problem;
    ASSERT_TRUE(unfold(net, d, problem)) << problem;
    PrefixView u = viewOf(d);
    TempFile file(encodePrefixFile(d));
    Prefix* prefix = loadForTest(file);
    Net* loaded = prefix->net;
    // These counts are asserted because the loops below use one index for both sides.
    ASSERT_EQ(prefix->conditionCount(), u.conditions.size());
    ASSERT_EQ(prefix->eventCount(), u.events.size());
    ASSERT_EQ(loaded->placeCount(), net.places.size());
    ASSERT_EQ(loaded->transitionCount(), net.transitions.size());
    for (uint32_t p = 0; p < net.places.size(); p++) EXPECT_EQ(loaded->place(p)->label, net.places[p]);
    for (uint32_t c = 0; c < u.conditions.size(); c++) {
        Condition* cond = prefix->condition(c);
        EXPECT_EQ(cond->place->number - 1, u.conditions[c].place);
        // Both sides count producers from 1 and use 0 for a condition of the initial cut, so no
        // shift is needed.
        EXPECT_EQ(cond->producer ? cond->producer->number : 0, u.conditions[c].producer);
        EXPECT_EQ(cond->consumers.count, u.conditions[c].consumers.size());
    }
    for (uint32_t e = 0; e < u.events.size(); e++) {
        Event* event = prefix->event(e);
        EXPECT_EQ(event->transition->number - 1, u.events[e].transition);
        EXPECT_EQ(event->isCutOff(), u.events[e].cutOff);
        if (!u.events[e].cutOff) continue;
        if (u.events[e].correspondent) {
            EXPECT_EQ(event->cutOff.correspondent->number, u.events[e].correspondent);
        } else {
            // A correspondent of 0 in the view stands for the initial configuration, which the
            // model records as a kind rather than an event.
            EXPECT_EQ(event->cutOff.kind, CutOffState::InitialConfiguration);
        }
    }
    std::set<uint32_t> occurring;
    for (const PrefixEvent& e : u.events) occurring.insert(e.transition);
    for (uint32_t t = 0; t < net.transitions.size(); t++) {
        Transition* tr = loaded->transition(t);
        EXPECT_EQ(tr->label, net.transitions[t]);
        // A transition without events has only its label compared.
        if (!occurring.count(t)) continue;
        EXPECT_EQ(namesOf(tr->preset), namesOf(net, net.preset[t])) << tr->label;
        EXPECT_EQ(namesOf(tr->postset), namesOf(net, net.postset[t])) << tr->label;
    }
    // With the sizes differing by exactly one, a second transition lost from the prefix would be
    // noticed too.
    EXPECT_EQ(occurring.size() + 1, net.transitions.size()) << "only d.never does not occur";
    destroyLoaded(prefix);
}

// Everything the model holds, with the signals once labels are read.
std::string modelText(const Prefix& prefix) {
    std::string s;
    // Numbers are printed in list order, so two models whose consumers or arcs differ only in
    // order still give different texts. The generic parameter lets one lambda take lists of
    // conditions, events, places and transitions.
    auto numbers = [&s](const char* what, const auto& list) {
        s += what;
        for (const Node* n : list) s += " " + std::to_string(n->number);
    };
    for (uint32_t i = 0; i < prefix.conditionCount(); i++) {
        const Condition* c = prefix.condition(i);
        // A missing producer is printed as 0, which no node has as its number.
        s += "c" + std::to_string(c->number) + " place " + std::to_string(c->place->number) + " producer " +
             std::to_string(c->producer ? c->producer->number : 0);
        numbers(" consumers", c->consumers);
        s += "\n";
    }
    for (uint32_t i = 0; i < prefix.eventCount(); i++) {
        const Event* e = prefix.event(i);
        s += "e" + std::to_string(e->number) + " transition " + std::to_string(e->transition->number);
        numbers(" preset", e->preset);
        numbers(" postset", e->postset);
        // The kind is printed along with the correspondent, because cut-offs of different kinds
        // may both have no correspondent and would otherwise look alike.
        s += " cut-off " + std::to_string(e->cutOff.kind) + " " +
             std::to_string(e->cutOff.correspondent ? e->cutOff.correspondent->number : 0) + "\n";
    }
    const Net& net = *prefix.net;
    for (uint32_t i = 0; i < net.placeCount(); i++) {
        const Place* p = net.place(i);
        s += "p" + std::to_string(p->number) + " " + p->label + " tokens " + std::to_string(p->initialTokens);
        numbers(" preset", p->preset);
        numbers(" postset", p->postset);
        s += "\n";
    }
    for (uint32_t i = 0; i < net.transitionCount(); i++) {
        // The signal is printed by its index and not its address, which would differ between two
        // models.
        const Transition* t = net.transition(i);
        s += "t" + std::to_string(t->number) + " " + t->label + " sign " + std::to_string(t->sign) + " signal " +
             (t->signal ? std::to_string(t->signal->index) : "none");
        numbers(" preset", t->preset);
        numbers(" postset", t->postset);
        s += "\n";
    }
    for (const Signal* g : net.signals)
        s += "signal " + std::to_string(g->index) + " " + g->name + " type " + std::to_string(g->type) +
             " initial " + std::to_string(g->initialValue) + (g->dead ? " dead" : "") + "\n";
    s += "counts " + std::to_string(net.outputCount) + " " + std::to_string(net.internalCount) + " " +
         std::to_string(net.inputCount) + " " + std::to_string(net.dummyCount) + "\n";
    return s;
}

// The model built from the description is the one the reader makes of its file.
::testing::AssertionResult buildsAsRead(const PrefixDescription& description) {
    TempFile file(encodePrefixFile(description));
    Prefix* read = loadForTest(file);
    // The builder gets a copy of its own, so the caller's description stays as it was.
    Prefix* built = buildPrefix(PrefixDescription(description));
    // Labels are interpreted in a separate step, which has to come before modelText reads signs,
    // signals and counts.
    interpretLabels(*built);
    // Both texts are taken before the models are destroyed, so a failure can still show them.
    std::string want = modelText(*read), got = modelText(*built);
    destroyLoaded(read);
    destroyLoaded(built);
    if (got == want) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "built:\n" << got << "read:\n" << want;
}

// A failed unfolding is reported but does not stop the test, and the description is returned as
// far as it was filled.
PrefixDescription unfoldedText(const std::string& text) {
    PrefixDescription d;
    std::string problem;
    EXPECT_TRUE(unfold(netOf(text), d, problem)) << problem;
    return d;
}

TEST(BuiltPrefix, EqualsWhatTheReaderMakesOfTheFile) {
    // The name beside each description is what a failure prints to tell the cases apart.
    std::vector<std::pair<std::string, PrefixDescription>> cases;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(VEXIL_SOURCE_DIR) + "/examples"))
        if (entry.path().extension() == ".g")
            cases.emplace_back(entry.path().filename().string(), unfoldedText(readFile(entry.path().string())));
    const std::pair<const char*, unsigned> members[] = {{"pipeline", 3}, {"handshakes", 3}, {"mutex", 3},
                                                        {"ring", 4},     {"choice", 4},     {"modes", 2},
                                                        {"sequence", 3}, {"fan", 5},        {"chain", 6}};
    std::string script = std::string(VEXIL_SOURCE_DIR) + "/tools/unfold/bench/family.sh";
    // The script prints a net for a family name and a size, such as pipeline 3, and its output is
    // unfolded like the text of a file.
    for (const auto& m : members)
        cases.emplace_back(std::string(m.first) + " " + std::to_string(m.second),
                           unfoldedText(runProgram("/bin/bash", {script, m.first, std::to_string(m.second)}).out));
    // The fixed seed gives the same nets on each run, and unsigned overflow wraps as the generator
    // needs.
    uint32_t seed = 5;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat quickly, so the upper half is used. The first
        // step turns 5 into 1222621274, whose upper half is 18655, so next(4) gives 3 and the
        // first net has 3 + 3 = 6 places.
        return (seed >> 16) % n;
    };
    for (int i = 0; i < 60; i++) {
        PrefixDescription d;
        std::string problem;
        // Random nets that the unfolder refuses are passed over, not counted as failures.
        if (unfold(randomSmallNet(next), d, problem)) cases.emplace_back("random " + std::to_string(i), d);
    }
    // What the unfolder never writes: every kind of cut-off, a place with two
    // tokens, a transition without events, two events of one transition with
    // different presets, consumers out of order.
    PrefixBuilder b;
    b.places({"p", "q", "r"}).transitions({"O.a+", "i.b-", "d.c", "O.never+"});
    // a1 and a2 are events of the same transition: a1 consumes a condition of p, a2 one of q and
    // one of r.
    uint32_t a1 = b.event("O.a+"), bm = b.event("i.b-"), c = b.event("d.c"), a2 = b.event("O.a+");
    b.initial("p", {c, a1});
    b.initial("p", {bm});
    b.condition("q", a1, {a2});
    b.condition("r", bm, {a2});
    b.condition("r", c, {});
    b.condition("q", a2, {});
    // Here bm refers to the initial configuration by 0, and a2 to the earlier event a1 of its own
    // transition.
    b.cutOff(bm, 0).cutOff(c, 0xFFFFFFFFu).cutOff(a2, a1);
    cases.emplace_back("hand-made", b.description);
    // Guards against a loop that silently adds nothing. The families give 9 cases and the
    // hand-made prefix 1, so more than 30 must come from the examples and random nets.
    EXPECT_GT(cases.size(), 40u);
    for (const auto& c : cases) EXPECT_TRUE(buildsAsRead(c.second)) << c.first;
}

}  // namespace
