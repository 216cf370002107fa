/*
 * Makes random prefixes in three ways and checks that the vexil binary prints what
 * BruteForceReductions computes for each. Two makers build a SmallNet, which Unfolder turns into a
 * PrefixDescription; randomOccurrenceNet grows a description directly. The test asks the oracle
 * whether the case is small enough and has something to search, then runs vexil once per
 * enumerator. One random engine passes by reference through the makers, so an added or removed
 * draw changes the cases after it. Working indexes start at 0, while a PrefixDescription numbers
 * events, places and labels from 1.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "BruteForceReductions.h"

// vexil against the brute-force evaluator on prefixes of small random nets,
// unfolded here by a plain, slow unfolder (McMillan's size order). The nets are
// unions of state machines, each holding one token, sometimes two; so they are
// bounded, and the two-token ones have auto-concurrent transitions.

namespace {

// Entry t of transitions, pre and post describes the same transition, so the three must stay in
// step. Unfolder needs the places within one pre entry to be distinct, or it could pick one
// condition twice.
struct SmallNet {
    std::vector<std::string> places, transitions;
    std::vector<std::vector<uint32_t>> pre, post;  // place indexes, by transition
    std::vector<uint32_t> initial;                 // place indexes, one per token
};

// Each component is a cycle of places with one transition per step, sometimes
// a chord that makes a choice; some transitions of different components are
// fused into synchronisations.
SmallNet randomNet(std::mt19937& rng) {
    auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    SmallNet net;
    std::vector<uint32_t> componentOf;
    uint32_t components = 2 + pick(2);
    for (uint32_t k = 0; k < components; k++) {
        uint32_t first = static_cast<uint32_t>(net.places.size()), size = 2 + pick(3);
        for (uint32_t i = 0; i < size; i++) net.places.push_back("p" + std::to_string(net.places.size() + 1));
        net.initial.push_back(first);
        // One component in five gets a second token. The offset runs from 1 to size - 1, so it
        // never lands on first, though the tokens may meet on a place later.
        if (pick(5) == 0) net.initial.push_back(first + 1 + pick(size - 1));
        for (uint32_t i = 0; i < size; i++) {
            net.pre.push_back({first + i});
            net.post.push_back({first + (i + 1) % size});
            componentOf.push_back(k);
        }
        if (pick(2) == 0) {
            // The offset keeps the two ends apart: with size 3, from 2 and a pick of 1, to is (2 +
            // 1 + 1) % 3 = 1. A pick of 0 instead doubles a step of the cycle.
            uint32_t from = pick(size), to = (from + 1 + pick(size - 1)) % size;
            net.pre.push_back({first + from});
            net.post.push_back({first + to});
            componentOf.push_back(k);
        }
    }
    // A skipped pair uses up a turn too, so there are at most two rounds. The size tests stop a
    // fused transition from being fused again, which limits presets to two places; the component
    // test also covers a == b.
    for (uint32_t fusions = pick(3); fusions > 0; fusions--) {
        uint32_t a = pick(static_cast<uint32_t>(net.pre.size())), b = pick(static_cast<uint32_t>(net.pre.size()));
        if (componentOf[a] == componentOf[b] || net.pre[a].size() > 1 || net.pre[b].size() > 1) continue;
        net.pre[a].push_back(net.pre[b][0]);
        net.post[a].push_back(net.post[b][0]);
        std::sort(net.pre[a].begin(), net.pre[a].end());
        std::sort(net.post[a].begin(), net.post[a].end());
        // Transition b now lives on in a, so its entry leaves all three vectors together. When b <
        // a this shifts a, which is not used again in the round.
        net.pre.erase(net.pre.begin() + b);
        net.post.erase(net.post.begin() + b);
        componentOf.erase(componentOf.begin() + b);
    }
    const char* signalNames[] = {"a", "b", "c", "d"};
    const char* typeLetters = "OOIid";
    char signalType[4];
    // The type is drawn per signal, not per transition, because the oracle takes a signal's type
    // from its first transition.
    for (char& type : signalType) type = typeLetters[pick(5)];
    for (uint32_t t = 0; t < net.pre.size(); t++) {
        uint32_t s = pick(4);
        // The number keeps labels distinct when two transitions draw the same signal and sign.
        std::string suffix = "/" + std::to_string(t + 1);
        if (signalType[s] == 'd') net.transitions.push_back(std::string("d.") + signalNames[s] + suffix);
        else net.transitions.push_back(std::string(1, signalType[s]) + "." + signalNames[s] + (pick(2) ? "+" : "-") + suffix);
    }
    return net;
}

// A cycle through p1 built from nested blocks, each taking a token from one
// place to another: a transition, a sequence, a choice or a fork and join.
// Safe and free of deadlocks; cut-offs close the cycle.
class BlockNetMaker {
public:
    explicit BlockNetMaker(std::mt19937& rng) : rng(rng) {
        for (uint32_t& kind : signalKind) kind = pick(5);
    }

    SmallNet make() {
        uint32_t start = place();
        net.initial.push_back(start);
        // Using one place for both ends closes the cycle. Depth 3 bounds the net: a fork needs two
        // transitions besides its two inner blocks, so depths 0 to 3 give at most 1, 4, 10 and 22
        // transitions.
        block(start, start, 3);
        return net;
    }

private:
    std::mt19937& rng;
    SmallNet net;
    uint32_t signalKind[4];  // one type per signal

    uint32_t pick(uint32_t n) { return static_cast<uint32_t>(rng() % n); }
    uint32_t place() {
        net.places.push_back("p" + std::to_string(net.places.size() + 1));
        return static_cast<uint32_t>(net.places.size() - 1);
    }
    void transition(std::vector<uint32_t> in, std::vector<uint32_t> out) {
        std::sort(in.begin(), in.end());
        std::sort(out.begin(), out.end());
        net.pre.push_back(in);
        net.post.push_back(out);
        net.transitions.push_back(label(static_cast<uint32_t>(net.transitions.size())));
    }
    std::string label(uint32_t t) {
        static const char* kinds[] = {"O.", "O.", "I.", "i.", "d."};
        uint32_t signal = pick(4);
        std::string kind = kinds[signalKind[signal]], suffix = "/" + std::to_string(t + 1);
        std::string name(1, static_cast<char>('a' + signal));
        if (kind == "d.") return kind + name + suffix;
        return kind + name + (pick(2) ? "+" : "-") + suffix;
    }
    void block(uint32_t from, uint32_t to, int depth) {
        // Depth 0 ends the recursion with a single transition. Only the outermost call can have
        // from == to, and there a choice becomes a transition as well. Kinds 3 and 4 both lead to
        // the fork.
        uint32_t kind = depth == 0 ? 0 : pick(5);
        if (kind == 0 || (kind == 2 && from == to)) {
            transition({from}, {to});
        } else if (kind == 1) {
            uint32_t middle = place();
            block(from, middle, depth - 1);
            block(middle, to, depth - 1);
        } else if (kind == 2) {
            block(from, to, depth - 1);
            block(from, to, depth - 1);
        } else {
            uint32_t a = place(), b = place(), a2 = place(), b2 = place();
            // The fork puts a token on both a and b, and the join waits for a2 and b2, so one
            // token taken from the first place ends as one token on the last.
            transition({from}, {a, b});
            block(a, a2, depth - 1);
            block(b, b2, depth - 1);
            transition({a2, b2}, {to});
        }
    }
};

// Unfolds the net into d, adding the smallest possible extension first; an
// event is a cut-off when its marking is the initial one or that of an event
// with a smaller local configuration. False when the prefix grows too big.
class Unfolder {
public:
    // Only a reference is kept, so the net must live until unfold returns.
    explicit Unfolder(const SmallNet& net) : net(net) {}

    // Call this once per object, since conditions and events are never cleared. Keep maxEvents
    // below 64: events are bits of an EventSet, and size 65 must stay out of reach. When it
    // returns false, d is unchanged.
    bool unfold(size_t maxEvents, PrefixDescription& d) {
        for (uint32_t p : net.initial) addCondition(p, -1);
        initialMarking = net.initial;
        std::sort(initialMarking.begin(), initialMarking.end());
        for (;;) {
            // Size 65 means that no extension was found. All transitions compete for the same
            // best, so events arrive in order of size and a cut-off test finds every smaller event
            // already present.
            Extension best{0, {}, 0, 65};
            for (uint32_t t = 0; t < net.transitions.size(); t++) {
                std::vector<uint32_t> chosen;
                findExtensions(t, 0, chosen, best);
            }
            if (best.size == 65) break;
            // This is tested only while an extension remains, so a complete prefix of exactly
            // maxEvents events is accepted.
            if (events.size() == maxEvents) return false;
            addEvent(best);
        }
        d = PrefixDescription();
        d.places = net.places;
        d.transitions = net.transitions;
        for (const Ev& e : events) d.eventLabels.push_back(e.transition + 1);
        for (const Cond& c : conditions) {
            PrefixDescription::ConditionRecord r;
            r.place = c.place + 1;
            // An initial condition has producer -1, which becomes 0 here; event index 4 becomes
            // number 5.
            r.producer = static_cast<uint32_t>(c.producer + 1);
            for (uint32_t f : c.consumers) r.consumers.push_back(f + 1);
            d.conditions.push_back(r);
        }
        d.cutOffs = cutOffs;
        return true;
    }

private:
    struct Cond {
        uint32_t place;
        int producer;
        std::vector<uint32_t> consumers;
    };
    // The past includes the event itself. The marking is what holds after exactly the events of
    // past, sorted and with a place repeated per token, so equal markings are equal vectors.
    struct Ev {
        uint32_t transition;
        std::vector<uint32_t> preset;
        EventSet past;
        bool cutOff;
        std::vector<uint32_t> marking;
    };
    struct Extension {
        uint32_t transition;
        std::vector<uint32_t> preset;
        EventSet past;  // without the new event
        uint32_t size;
    };
    const SmallNet& net;
    std::vector<Cond> conditions;
    std::vector<Ev> events;
    std::vector<std::pair<uint32_t, uint32_t>> cutOffs;
    std::vector<uint32_t> initialMarking;

    void addCondition(uint32_t place, int producer) { conditions.push_back({place, producer, {}}); }

    bool consumedWithin(uint32_t c, EventSet s) const {
        for (uint32_t f : conditions[c].consumers)
            if (s >> f & 1) return true;
        return false;
    }
    bool conflictFree(EventSet s) const {
        for (const Cond& c : conditions) {
            int n = 0;
            for (uint32_t f : c.consumers) n += (s >> f & 1);
            if (n > 1) return false;
        }
        return true;
    }

    // Backtracks over the input places, choosing one condition for each; chosen holds at entries
    // on entry and is restored on return.
    void findExtensions(uint32_t t, size_t at, std::vector<uint32_t>& chosen, Extension& best) {
        if (at == net.pre[t].size()) {
            EventSet past = 0;
            for (uint32_t c : chosen)
                if (conditions[c].producer >= 0) past |= events[conditions[c].producer].past;
            // A chosen condition consumed in the joint past comes causally before another chosen
            // one, so both cannot be marked together. The conflictFree test then rejects pasts
            // that clash further back.
            for (uint32_t c : chosen)
                if (consumedWithin(c, past)) return;
            if (!conflictFree(past)) return;
            for (const Ev& e : events)
                if (e.transition == t && e.preset == chosen) return;
            uint32_t size = static_cast<uint32_t>(__builtin_popcountll(past)) + 1;
            // The strict comparison keeps the first of equal sizes, so ties go to the lowest
            // transition index and then to the earliest conditions.
            if (size < best.size) best = {t, chosen, past, size};
            return;
        }
        for (uint32_t c = 0; c < conditions.size(); c++) {
            if (conditions[c].place != net.pre[t][at]) continue;
            // Nothing is built on the output of a cut-off event; this is what lets the unfolding
            // of a cyclic net end.
            if (conditions[c].producer >= 0 && events[conditions[c].producer].cutOff) continue;
            chosen.push_back(c);
            findExtensions(t, at + 1, chosen, best);
            chosen.pop_back();
        }
    }

    void addEvent(const Extension& x) {
        uint32_t e = static_cast<uint32_t>(events.size());
        EventSet past = x.past | (EventSet(1) << e);
        // Consumers and new conditions are recorded before the marking is read off below.
        // Otherwise it would still show the input tokens and miss the output ones.
        for (uint32_t c : x.preset) conditions[c].consumers.push_back(e);
        for (uint32_t p : net.post[x.transition]) addCondition(p, static_cast<int>(e));
        std::vector<uint32_t> marking;
        for (const Cond& c : conditions)
            if ((c.producer < 0 || (past >> c.producer & 1)) && !consumedWithin(static_cast<uint32_t>(&c - &conditions[0]), past))
                marking.push_back(c.place);
        std::sort(marking.begin(), marking.end());
        events.push_back({x.transition, x.preset, past, false, marking});
        Ev& added = events.back();
        // The initial marking belongs to the empty configuration, smaller than that of any event,
        // so it is tried first and recorded as correspondent 0.
        if (marking == initialMarking) {
            added.cutOff = true;
            cutOffs.emplace_back(e + 1, 0);
            return;
        }
        // The earliest fitting event wins. Equal size is not enough: two events with the same
        // marking and pasts of 3 stay ordinary, while a later one with a past of 4 is paired with
        // the first.
        for (uint32_t f = 0; f < e; f++)
            if (!events[f].cutOff && events[f].marking == marking &&
                __builtin_popcountll(events[f].past) < __builtin_popcountll(past)) {
                added.cutOff = true;
                cutOffs.emplace_back(e + 1, f + 1);
                return;
            }
    }
};

// An occurrence net grown event by event, each event taking a co-set of one
// or two conditions (so conflicts arise where conditions are shared), with
// labels drawn from a few transitions whose events need not agree on places.
// Some events become cut-offs: their correspondent is the initial
// configuration, an earlier event with a smaller past, or, rarely, none.
PrefixDescription randomOccurrenceNet(std::mt19937& rng) {
    auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    PrefixDescription d;
    const char* names[] = {"O.a+", "O.a-", "I.b+", "i.c+", "d.x", "O.e-"};
    uint32_t transitions = 3 + pick(4), places = 3 + pick(3);
    // Neighbouring t can give the same name: t = 0 with a pick of 1 and t = 1 with a pick of 0
    // both use index 1. Sorting brings duplicates together for unique, and later draws use the
    // reduced size of d.transitions.
    for (uint32_t t = 0; t < transitions; t++) d.transitions.push_back(names[(t + pick(2)) % 6]);
    std::sort(d.transitions.begin(), d.transitions.end());
    d.transitions.erase(std::unique(d.transitions.begin(), d.transitions.end()), d.transitions.end());
    for (uint32_t p = 0; p < places; p++) d.places.push_back("p" + std::to_string(p + 1));
    std::vector<EventSet> past;
    std::vector<bool> cut;
    bool withCutOffs = pick(2);
    auto addCondition = [&](uint32_t producer) {
        PrefixDescription::ConditionRecord r;
        r.place = 1 + pick(places);
        r.producer = producer;
        d.conditions.push_back(r);
    };
    for (uint32_t i = 0, n = 2 + pick(3); i < n; i++) addCondition(0);
    auto pastOf = [&](uint32_t c) { return d.conditions[c].producer ? past[d.conditions[c].producer - 1] : EventSet(0); };
    auto consumedIn = [&](uint32_t c, EventSet s) {
        for (uint32_t f : d.conditions[c].consumers)
            if (s >> (f - 1) & 1) return true;
        return false;
    };
    // The limit on tries ends the loop when few presets fit, so there may be fewer events than
    // drawn. At most 13 are asked for, well within an EventSet.
    for (uint32_t events = 4 + pick(10), tries = 0; d.eventLabels.size() < events && tries < 200; tries++) {
        uint32_t a = pick(static_cast<uint32_t>(d.conditions.size())), b = pick(static_cast<uint32_t>(d.conditions.size()));
        std::vector<uint32_t> preset{a};
        if (b != a && pick(2)) preset.push_back(b);
        EventSet before = 0;
        bool usable = true;
        // These are the tests of findExtensions: no input from a cut-off, none consumed in the
        // joint past, and no conflict within that past.
        for (uint32_t c : preset) {
            before |= pastOf(c);
            if (d.conditions[c].producer && cut[d.conditions[c].producer - 1]) usable = false;
        }
        for (uint32_t c : preset) usable = usable && !consumedIn(c, before);
        for (const auto& r : d.conditions) {
            int n = 0;
            for (uint32_t f : r.consumers) n += before >> (f - 1) & 1;
            usable = usable && n <= 1;
        }
        if (!usable) continue;
        uint32_t e = static_cast<uint32_t>(d.eventLabels.size());
        d.eventLabels.push_back(1 + pick(static_cast<uint32_t>(d.transitions.size())));
        for (uint32_t c : preset) d.conditions[c].consumers.push_back(e + 1);
        past.push_back(before | EventSet(1) << e);
        cut.push_back(false);
        for (uint32_t i = 0, n = 1 + pick(2); i < n; i++) addCondition(e + 1);
        if (!withCutOffs || e < 2 || pick(5) != 0) continue;
        cut[e] = true;
        std::vector<uint32_t> smaller;
        // Event e drops out by itself, as cut[e] is already set.
        for (uint32_t f = 0; f < e; f++)
            if (!cut[f] && __builtin_popcountll(past[f]) < __builtin_popcountll(past[e])) smaller.push_back(f + 1);
        uint32_t choice = pick(8);
        // One draw in eight gives no correspondent and two give the initial configuration, as does
        // an empty list. Markings are not compared, so unlike in Unfolder the pair may mark
        // different places.
        uint32_t correspondent = choice == 0 ? 0xFFFFFFFFu : (choice < 3 || smaller.empty() ? 0 : smaller[pick(static_cast<uint32_t>(smaller.size()))]);
        d.cutOffs.emplace_back(e + 1, correspondent);
    }
    return d;
}

// An initial condition shows producer e0. After a cut-off, ~0 means the initial configuration and
// ~4294967295 no correspondent.
std::string describe(const PrefixDescription& d) {
    std::string s = "events:";
    for (size_t e = 0; e < d.eventLabels.size(); e++)
        s += " e" + std::to_string(e + 1) + "=" + d.transitions[d.eventLabels[e] - 1];
    s += "\nconditions (place producer > consumers):";
    for (size_t c = 0; c < d.conditions.size(); c++) {
        s += " c" + std::to_string(c + 1) + "=" + d.places[d.conditions[c].place - 1] + " e" +
             std::to_string(d.conditions[c].producer) + ">";
        for (uint32_t f : d.conditions[c].consumers) s += "e" + std::to_string(f) + ",";
    }
    s += "\ncut-offs:";
    for (const auto& p : d.cutOffs) s += " e" + std::to_string(p.first) + "~" + std::to_string(p.second);
    return s;
}

TEST(BruteForce, AgreesWithVexilOnUnfoldedRandomNets) {
    std::mt19937 rng(5);
    const int wanted = 60;
    int accepted = 0;
    for (int attempt = 0; attempt < 5000 && accepted < wanted; attempt++) {
        PrefixDescription d;
        // Remainder 2 grows an occurrence net, 1 unfolds a randomNet and 0 a block net, skipping
        // nets that need over 24 events. The temporary net lasts until the full expression ends,
        // so the reference in Unfolder holds throughout unfold.
        if (attempt % 3 == 2) d = randomOccurrenceNet(rng);
        else if (!Unfolder(attempt % 3 ? randomNet(rng) : BlockNetMaker(rng).make()).unfold(24, d)) continue;
        BruteForceReductions oracle(d);
        bool small = true, searched = false;
        for (uint32_t t = 0; t < d.transitions.size(); t++) {
            if (!oracle.eligible(t)) continue;
            // The oracle tries every non-empty subset, 4095 of them for 12 candidates, and
            // maximalSets throws above 20.
            if (oracle.candidates(t).size() > 12) small = false;
            if (!oracle.candidates(t).empty()) searched = true;
        }
        // This must come before expectedRun: the first call stores its result, so the limit of
        // 20000 applies instead of the default. Beyond it the stored list is empty and canStarve
        // would find nothing, hence the skip below.
        oracle.maximalConfigurations(20000);
        if (!small || !searched || oracle.tooManyConfigurations()) continue;
        // Both enumerators of the maximal sets.
        RunOutcome expected = oracle.expectedRun();
        // A mismatch does not stop the test; the case still counts as accepted and the loop goes
        // on.
        expectSameOutcome(expected, observeVexil(d), describe(d));
        expectSameOutcome(expected, observeVexil(d, {"--enumerator=sat"}), "SAT enumeration, " + describe(d));
        accepted++;
    }
    // Without this check the test could pass after comparing few cases or none.
    EXPECT_EQ(accepted, wanted) << "the generator made too few small prefixes";
}

}  // namespace
