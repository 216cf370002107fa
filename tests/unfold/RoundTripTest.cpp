#include <gtest/gtest.h>

#include <set>

#include "unfold/GReader.h"
#include "PrefixChecks.h"
#include "PrefixFixture.h"
#include "model/Prefix.h"

namespace {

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
    ASSERT_EQ(prefix->conditionCount(), u.conditions.size());
    ASSERT_EQ(prefix->eventCount(), u.events.size());
    ASSERT_EQ(loaded->placeCount(), net.places.size());
    ASSERT_EQ(loaded->transitionCount(), net.transitions.size());
    for (uint32_t p = 0; p < net.places.size(); p++) EXPECT_EQ(loaded->place(p)->label, net.places[p]);
    for (uint32_t c = 0; c < u.conditions.size(); c++) {
        Condition* cond = prefix->condition(c);
        EXPECT_EQ(cond->place->number - 1, u.conditions[c].place);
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
            EXPECT_EQ(event->cutOff.kind, CutOffState::InitialConfiguration);
        }
    }
    std::set<uint32_t> occurring;
    for (const PrefixEvent& e : u.events) occurring.insert(e.transition);
    for (uint32_t t = 0; t < net.transitions.size(); t++) {
        Transition* tr = loaded->transition(t);
        EXPECT_EQ(tr->label, net.transitions[t]);
        if (!occurring.count(t)) continue;
        EXPECT_EQ(namesOf(tr->preset), namesOf(net, net.preset[t])) << tr->label;
        EXPECT_EQ(namesOf(tr->postset), namesOf(net, net.postset[t])) << tr->label;
    }
    EXPECT_EQ(occurring.size() + 1, net.transitions.size()) << "only d.never does not occur";
    destroyLoaded(prefix);
}

}  // namespace
