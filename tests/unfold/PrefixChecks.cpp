/*
 * Recomputes what an unfolding claims by playing the token game on the net itself, and reports
 * differences as gtest failures. The prefix description is first turned into 0-based records with
 * both ends of each arc. Three passes then read these records: one for structure and arcs, one
 * that fires each event's local configuration, and one that walks the cuts reachable without
 * cut-offs and compares their markings with an explicit state search. Markings, cuts and event
 * sets are ascending vectors, which the binary searches and set operations depend on. Only the
 * comparison of configurations is borrowed from the adequate order's own code.
 */
#include "PrefixChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>

#include "unfold/AdequateOrder.h"
#include "unfold/GReader.h"

namespace {

// Needs m ascending. It also serves for presets, postsets and consumer lists, which are sorted in
// the same way.
bool contains(const Marking& m, uint32_t p) { return std::binary_search(m.begin(), m.end(), p); }

// Fires t at m if it is enabled; `overfilled` gets the places that would hold two tokens.
bool fire(const StgNet& net, uint32_t t, const Marking& m, Marking& next, std::vector<uint32_t>& overfilled) {
    // A transition with an empty preset passes here at any marking. When the result is false,
    // `next` and `overfilled` are untouched.
    for (uint32_t p : net.preset[t])
        if (!contains(m, p)) return false;
    Marking rest;
    // Tokens are taken away before new ones are put down, so a place in both preset and postset is
    // not overfilled: m = {0,1}, preset {0}, postset {0,2} gives rest = {1} and next = {0,1,2}.
    for (uint32_t p : m)
        if (!contains(net.preset[t], p)) rest.push_back(p);
    next = rest;
    // An overfilled place is already in `rest`, so `next` holds it once. The result is still true,
    // so callers have to look at `overfilled`, which is appended to and not cleared here.
    for (uint32_t p : net.postset[t]) {
        if (contains(rest, p)) overfilled.push_back(p);
        else next.push_back(p);
    }
    std::sort(next.begin(), next.end());
    return true;
}

// Two conditions of one place give that place twice, so comparing the result with a preset or
// marking that lists it once fails, as it should.
Marking placesOf(const PrefixView& prefix, const std::vector<uint32_t>& conditions) {
    Marking m;
    for (uint32_t c : conditions) m.push_back(prefix.conditions[c].place);
    std::sort(m.begin(), m.end());
    return m;
}

// Walks back from e through the producers of each preset and returns e with all its causal
// predecessors, ascending. The set keeps an event reached along two paths from being visited
// twice.
std::vector<uint32_t> localConfiguration(const PrefixView& prefix, uint32_t e) {
    std::set<uint32_t> seen{e};
    std::vector<uint32_t> stack{e};
    while (!stack.empty()) {
        uint32_t f = stack.back();
        stack.pop_back();
        for (uint32_t b : prefix.events[f].preset) {
            // Producers are stored as 1 + the event, so 0 ends the walk at the initial cut.
            uint32_t g = prefix.conditions[b].producer;
            if (g && seen.insert(g - 1).second) stack.push_back(g - 1);
        }
    }
    return std::vector<uint32_t>(seen.begin(), seen.end());
}

// The conditions produced and not consumed by a configuration, the initial cut included.
std::vector<uint32_t> cutOf(const PrefixView& prefix, const std::vector<uint32_t>& events) {
    std::set<uint32_t> consumed;
    // `events` must be ascending for the search below. A condition consumed twice means that two
    // of the events exclude each other, so they cannot belong to one run.
    for (uint32_t f : events)
        for (uint32_t b : prefix.events[f].preset) EXPECT_TRUE(consumed.insert(b).second) << "conflict inside";
    std::vector<uint32_t> cut;
    for (uint32_t c = 0; c < prefix.conditions.size(); c++) {
        uint32_t g = prefix.conditions[c].producer;
        // With events {0,2}, a condition with producer 3 counts as produced, by event 2, and one
        // with producer 2 does not. Testing for 0 first keeps g - 1 from wrapping.
        bool produced = !g || std::binary_search(events.begin(), events.end(), g - 1);
        if (produced && !consumed.count(c)) cut.push_back(c);
    }
    return cut;
}

// Checks each arc from both its ends, so a producer or consumer recorded on one side only is
// noticed.
void expectWellFormed(const StgNet& net, const PrefixView& prefix) {
    std::vector<uint32_t> initial;
    for (uint32_t c = 0; c < prefix.conditions.size(); c++) {
        const PrefixCondition& cond = prefix.conditions[c];
        if (!cond.producer) initial.push_back(c);
        else EXPECT_TRUE(contains(prefix.events[cond.producer - 1].postset, c)) << "condition " << c;
        EXPECT_TRUE(std::is_sorted(cond.consumers.begin(), cond.consumers.end()));
        for (uint32_t e : cond.consumers) EXPECT_TRUE(contains(prefix.events[e].preset, c)) << "condition " << c;
    }
    EXPECT_EQ(placesOf(prefix, initial), net.initialMarking);
    uint32_t cutOffs = 0;
    // An unfolding has at most one event for a given transition and preset, so a second insertion
    // of the same pair is a duplicate event.
    std::set<std::pair<uint32_t, std::vector<uint32_t>>> distinct;
    for (uint32_t e = 0; e < prefix.events.size(); e++) {
        const PrefixEvent& event = prefix.events[e];
        EXPECT_TRUE(distinct.emplace(event.transition, event.preset).second) << "event " << e << " is a copy";
        // Equality of the place lists means one condition for each place of the transition's
        // preset, neither missing nor doubled.
        EXPECT_EQ(placesOf(prefix, event.preset), net.preset[event.transition]) << "event " << e;
        EXPECT_EQ(placesOf(prefix, event.postset), net.postset[event.transition]) << "event " << e;
        for (uint32_t c : event.preset) EXPECT_TRUE(contains(prefix.conditions[c].consumers, e));
        if (!event.cutOff) continue;
        cutOffs++;
        // The prefix stops at a cut-off, so nothing may consume what it produces.
        for (uint32_t c : event.postset) EXPECT_TRUE(prefix.conditions[c].consumers.empty()) << "cut-off " << e;
    }
    EXPECT_EQ(cutOffs, prefix.cutOffCount);
}

// The adequate order's view of a configuration, from its events.
ConfigurationKey keyOf(const PrefixView& prefix, const std::vector<uint32_t>& events) {
    std::map<uint32_t, uint32_t> levelOf;  // events ascend, so producers come first
    std::map<uint32_t, std::map<uint32_t, uint32_t>> byLevel;
    std::map<uint32_t, uint32_t> counts;
    for (uint32_t f : events) {
        // The level is the length of the longest causal chain ending in the event: 1 if it
        // consumes only initial conditions, and 4 if its producers are at levels 1 and 3.
        uint32_t level = 1;
        for (uint32_t b : prefix.events[f].preset)
            if (prefix.conditions[b].producer) level = std::max(level, levelOf[prefix.conditions[b].producer - 1] + 1);
        levelOf[f] = level;
        byLevel[level][prefix.events[f].transition]++;
        counts[prefix.events[f].transition]++;
    }
    // The map iterates by ascending transition, so equal multisets give equal vectors whatever
    // order the events came in.
    auto parikh = [](const std::map<uint32_t, uint32_t>& m) {
        ParikhVector v;
        for (const auto& tc : m) v.push_back(TransitionCount{tc.first, tc.second});
        return v;
    };
    ConfigurationKey key;
    key.size = static_cast<uint32_t>(events.size());
    key.parikh = parikh(counts);
    // Events of transitions 4, 4 and 7 at levels 1, 1 and 2 give the Foata form {4 twice}, {7
    // once}, and the Parikh vector {4 twice, 7 once}.
    for (const auto& level : byLevel) key.foata.push_back(parikh(level.second));
    return key;
}

// Events come in strictly increasing adequate order. Each local configuration,
// fired in event order, ends in the marking its cut-off state claims.
void expectSound(const StgNet& net, const PrefixView& prefix) {
    std::vector<Marking> finalMarking;
    // The initial marking counts as seen from the start, so an event that leads back to it must be
    // a cut-off.
    std::set<Marking> seen{net.initialMarking};
    ConfigurationKey previous;
    for (uint32_t e = 0; e < prefix.events.size(); e++) {
        std::vector<uint32_t> events = localConfiguration(prefix, e);
        EXPECT_EQ(events.back(), e) << "the local configuration of " << e << " holds later events";
        ConfigurationKey key = keyOf(prefix, events);
        if (e > 0) {
            // The Foata forms decide only when size and Parikh vector tie.
            int order = compareSizeAndParikh(previous, key);
            EXPECT_EQ(order ? order : compareFoata(previous, key), -1) << "event " << e << " is out of order";
        }
        previous = key;
        Marking m = net.initialMarking, next;
        for (uint32_t f : events) {
            std::vector<uint32_t> overfilled;
            // Stops the whole check, since the later steps would work on a marking that was never
            // reached.
            ASSERT_TRUE(fire(net, prefix.events[f].transition, m, next, overfilled))
                << "event " << f << " cannot fire in the local configuration of " << e;
            EXPECT_TRUE(overfilled.empty());
            m = next;
        }
        // The marking from firing and the one read off the conditions are found independently and
        // must agree.
        EXPECT_EQ(m, placesOf(prefix, cutOf(prefix, events))) << "the cut of " << e;
        finalMarking.push_back(m);
        const PrefixEvent& event = prefix.events[e];
        // Only markings of events that are not cut-offs enter `seen`.
        if (!event.cutOff) {
            EXPECT_TRUE(seen.insert(m).second) << "event " << e << " repeats a marking but is no cut-off";
        } else if (event.correspondent == 0) {
            EXPECT_EQ(m, net.initialMarking) << "cut-off " << e;
        } else {
            // A correspondent of 3 means event 2, which must come before e. The assertion also
            // guards the index into `finalMarking`, which holds one entry for each event up to e.
            ASSERT_LT(event.correspondent - 1, e);
            EXPECT_FALSE(prefix.events[event.correspondent - 1].cutOff);
            EXPECT_EQ(m, finalMarking[event.correspondent - 1]) << "cut-off " << e;
        }
    }
}

// The cuts reachable without cut-offs give every reachable marking, and every
// transition enabled at such a cut has an event there.
void expectComplete(const StgNet& net, const PrefixView& prefix) {
    std::vector<uint32_t> initial;
    for (uint32_t c = 0; c < prefix.conditions.size(); c++)
        if (!prefix.conditions[c].producer) initial.push_back(c);
    // `cuts` remembers what was ever queued, so a cut reached by several interleavings is expanded
    // once.
    std::set<std::vector<uint32_t>> cuts{initial};
    std::deque<std::vector<uint32_t>> work{initial};
    std::set<Marking> markings;
    while (!work.empty()) {
        std::vector<uint32_t> cut = work.front();
        work.pop_front();
        Marking m = placesOf(prefix, cut);
        markings.insert(m);
        for (uint32_t t = 0; t < net.transitions.size(); t++) {
            Marking next;
            std::vector<uint32_t> overfilled;
            if (!fire(net, t, m, next, overfilled)) continue;
            bool found = false;
            // Cut-offs count as witnesses here, although the walk below does not go through them.
            for (const PrefixEvent& event : prefix.events)
                found = found || (event.transition == t && std::includes(cut.begin(), cut.end(), event.preset.begin(),
                                                                          event.preset.end()));
            EXPECT_TRUE(found) << net.transitions[t] << " is enabled at a cut but has no event there";
        }
        for (const PrefixEvent& event : prefix.events) {
            if (event.cutOff || !std::includes(cut.begin(), cut.end(), event.preset.begin(), event.preset.end()))
                continue;
            std::vector<uint32_t> next;
            // Firing on the prefix takes the preset out of the cut and adds the postset. Sorting
            // makes equal cuts compare equal in `cuts`.
            std::set_difference(cut.begin(), cut.end(), event.preset.begin(), event.preset.end(),
                                std::back_inserter(next));
            next.insert(next.end(), event.postset.begin(), event.postset.end());
            std::sort(next.begin(), next.end());
            if (cuts.insert(next).second) work.push_back(next);
        }
    }
    StateSpace states = exploreStates(net);
    EXPECT_TRUE(states.overfilledPlaces.empty());
    // Equality works both ways: no reachable marking is missing from the prefix, and none is
    // invented.
    EXPECT_EQ(markings, states.markings);
}

}  // namespace

// Ends because markings are sets of places, at most 64 for a net of 6 places.
StateSpace exploreStates(const StgNet& net) {
    StateSpace s;
    s.markings.insert(net.initialMarking);
    std::deque<Marking> work{net.initialMarking};
    while (!work.empty()) {
        Marking m = work.front(), next;
        work.pop_front();
        for (uint32_t t = 0; t < net.transitions.size(); t++) {
            std::vector<uint32_t> overfilled;
            if (!fire(net, t, m, next, overfilled)) continue;
            s.overfilledPlaces.insert(overfilled.begin(), overfilled.end());
            // An overfilled firing has no marking as a set, so it must not be queued.
            if (overfilled.empty() && s.markings.insert(next).second) work.push_back(next);
        }
    }
    return s;
}

// Labels, places and consumers drop from 1-based to 0-based, while producers and correspondents
// stay 1-based because their 0 has a meaning of its own.
PrefixView viewOf(const PrefixDescription& d) {
    PrefixView v;
    v.events.resize(d.eventLabels.size());
    for (uint32_t e = 0; e < d.eventLabels.size(); e++) v.events[e].transition = d.eventLabels[e] - 1;
    // Conditions are visited in ascending order, so presets and postsets come out ascending
    // without a sort. Consumers keep the description's order.
    for (uint32_t c = 0; c < d.conditions.size(); c++) {
        PrefixCondition cond;
        cond.place = d.conditions[c].place - 1;
        cond.producer = d.conditions[c].producer;
        if (cond.producer) v.events[cond.producer - 1].postset.push_back(c);
        for (uint32_t e : d.conditions[c].consumers) {
            cond.consumers.push_back(e - 1);
            v.events[e - 1].preset.push_back(c);
        }
        v.conditions.push_back(cond);
    }
    for (const auto& pair : d.cutOffs) {
        v.events[pair.first - 1].cutOff = true;
        v.events[pair.first - 1].correspondent = pair.second;
        v.cutOffCount++;
    }
    return v;
}

// The view's numbers index the net's lists, so the names must agree in order and not only as sets.
void expectCompleteAndSound(const StgNet& net, const PrefixDescription& prefix) {
    EXPECT_EQ(prefix.places, net.places);
    EXPECT_EQ(prefix.transitions, net.transitions);
    // The strict comparison also catches an event listed twice as a cut-off.
    for (size_t k = 1; k < prefix.cutOffs.size(); k++)
        EXPECT_LT(prefix.cutOffs[k - 1].first, prefix.cutOffs[k].first) << "cut-offs in event order";
    PrefixView view = viewOf(prefix);
    expectWellFormed(net, view);
    expectSound(net, view);
    expectComplete(net, view);
}

StgNet netOf(const std::string& text) {
    StgNet net;
    std::vector<Diagnostic> messages;
    bool ok = parseGText(text, "net.g", net, messages);
    // A message fails the test even when parsing succeeds. The net is returned in either case, so
    // the caller goes on with what was read.
    for (const Diagnostic& m : messages) ADD_FAILURE() << m.text;
    EXPECT_TRUE(ok);
    return net;
}

// The draws from `next` come in a fixed order, so the same number sequence gives the same net.
StgNet randomSmallNet(const std::function<uint32_t(uint32_t)>& next) {
    StgNet net;
    uint32_t places = 3 + next(4), transitions = 2 + next(5);
    for (uint32_t p = 0; p < places; p++) net.places.push_back("p" + std::to_string(p));
    for (uint32_t t = 0; t < transitions; t++) {
        net.transitions.push_back("O.t" + std::to_string(t) + "+");
        std::set<uint32_t> pre, post;
        // One or two draws, with repeats merged by the set, so a preset is never empty. A postset
        // may be, which lets tokens disappear.
        for (uint32_t k = 1 + next(2); k > 0; k--) pre.insert(next(places));
        for (uint32_t k = next(3); k > 0; k--) post.insert(next(places));
        net.preset.emplace_back(pre.begin(), pre.end());
        net.postset.emplace_back(post.begin(), post.end());
    }
    // A number is drawn for place 0 too, although it is marked anyway. The others are marked when
    // the draw below 3 is 0.
    for (uint32_t p = 0; p < places; p++)
        if (next(3) == 0 || p == 0) net.initialMarking.push_back(p);
    return net;
}
