#ifndef VEXIL_TESTS_E2E_BRUTEFORCEREDUCTIONS_H
#define VEXIL_TESTS_E2E_BRUTEFORCEREDUCTIONS_H

// What a run of vexil must print for a prefix, found by enumeration straight
// from the definitions: concurrency of events from their local configurations,
// every candidate set, token counts of the implied place, and the maximal
// configurations listed one by one. It reads only the plain file description
// and shares no code with the library. Events are bits of one word, so a
// prefix has at most 64 events; candidate lists are meant to stay small.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "PrefixFixture.h"
#include "model/PrefixWriter.h"

typedef uint64_t EventSet;  // bit i: event number i + 1

struct RunOutcome {
    std::string out;
    std::string err;  // the error stream without the XOR statistics texts
    unsigned xorLines = 0;
    int status = 0;
};

// Compares every part of two outcomes, naming the case on failure.
inline void expectSameOutcome(const RunOutcome& expected, const RunOutcome& seen, const std::string& what) {
    EXPECT_EQ(seen.out, expected.out) << what;
    EXPECT_EQ(seen.err, expected.err) << what;
    EXPECT_EQ(seen.xorLines, expected.xorLines) << what;
    EXPECT_EQ(seen.status, expected.status) << what;
}

// Whether text holds one XOR statistics text, "\n XOR set tree: ...\n", whole.
inline bool isXorStatistics(const std::string& text) {
    unsigned nodes, optimised, plain, whole, hundredths;
    int used = -1;
    std::sscanf(text.c_str(), "\n XOR set tree: nodes=%u, optimised/non-optimised weight=%u/%u=%u.%2u\n%n", &nodes,
                &optimised, &plain, &whole, &hundredths, &used);
    return used == static_cast<int>(text.size()) && text[text.size() - 4] == '.';
}

// Runs the vexil binary on the prefix, with the options before the path; the
// XOR statistics texts are counted and cut out.
inline RunOutcome observeVexil(const PrefixDescription& d, std::vector<std::string> options = {}) {
    TempFile file(encodePrefixFile(d));
    options.push_back(file.path());
    RunResult r = runProgram(VEXIL_BINARY, options);
    RunOutcome seen;
    seen.out = r.out;
    seen.status = r.status;
    const std::string start = "\n XOR set tree: ";
    size_t at = 0;
    for (size_t next; (next = r.err.find(start, at)) != std::string::npos;) {
        size_t end = r.err.find('\n', next + 1);
        end = end == std::string::npos ? r.err.size() : end + 1;
        std::string text = r.err.substr(next, end - next);
        seen.err += r.err.substr(at, next - at);
        if (isXorStatistics(text)) seen.xorLines++;
        else seen.err += text;
        at = end;
    }
    seen.err += r.err.substr(at);
    return seen;
}

struct FoundReduction {
    uint32_t t;                  // transition index
    std::vector<uint32_t> set;   // transition indexes, ascending
    int n;
};

class BruteForceReductions {
public:
    explicit BruteForceReductions(const PrefixDescription& d) : d(d) {
        E = static_cast<uint32_t>(d.eventLabels.size());
        T = static_cast<uint32_t>(d.transitions.size());
        if (E > 64) throw std::invalid_argument("more than 64 events");
        pre.assign(E, {});
        post.assign(E, {});
        producer.assign(d.conditions.size(), -1);
        consumers.assign(d.conditions.size(), 0);
        for (uint32_t c = 0; c < d.conditions.size(); c++) {
            const auto& r = d.conditions[c];
            if (r.producer) {
                producer[c] = static_cast<int>(r.producer - 1);
                post[r.producer - 1].push_back(c);
            }
            for (uint32_t f : r.consumers) {
                pre[f - 1].push_back(c);
                consumers[c] |= bit(f - 1);
            }
        }
        cutKind.assign(E, 0);
        correspondent.assign(E, 0);
        for (const auto& p : d.cutOffs) {  // the last pair of an event wins
            cutKind[p.first - 1] = p.second == 0 ? 1 : (p.second == 0xFFFFFFFFu ? 2 : 3);
            correspondent[p.first - 1] = p.second;
        }
        past.assign(E, 0);
        std::vector<int> state(E, 0);
        for (uint32_t e = 0; e < E; e++) computePast(e, state);
        future.assign(E, 0);
        for (uint32_t e = 0; e < E; e++)
            for (uint32_t f = 0; f < E; f++)
                if (past[f] & bit(e)) future[e] |= bit(f);
        eventsOf.assign(T, 0);
        for (uint32_t e = 0; e < E; e++) eventsOf[label(e)] |= bit(e);
        neighbours.assign(T, std::vector<bool>(T, false));
        for (uint32_t e = 0; e < E; e++)
            for (uint32_t f = 0; f < E; f++)
                if (concurrent(e, f)) neighbours[label(e)][label(f)] = true;
    }

    static EventSet bit(uint32_t e) { return EventSet(1) << e; }
    uint32_t label(uint32_t e) const { return d.eventLabels[e] - 1; }

    // No condition is consumed twice by the events of the set.
    bool conflictFree(EventSet s) const {
        for (EventSet c : consumers)
            if (__builtin_popcountll(c & s) > 1) return false;
        return true;
    }
    // Neither event causally precedes the other and they are not in conflict.
    bool concurrent(uint32_t e, uint32_t f) const {
        return !(past[f] & bit(e)) && !(past[e] & bit(f)) && conflictFree(past[e] | past[f]);
    }
    bool neighbour(uint32_t u, uint32_t v) const { return neighbours[u][v]; }

    char type(uint32_t t) const {
        const std::string& n = d.transitions[t];
        if (n.size() < 2 || n[1] != '.' || std::string("OIid").find(n[0]) == std::string::npos)
            throw std::invalid_argument("label without a type prefix: " + n);
        return n[0];
    }
    static std::string signalOf(const std::string& name) {
        std::string rest = name.substr(2);
        return rest.substr(0, rest.find_first_of("+-/"));
    }

    // Every configuration of the prefix with all events ordinary, keeping those
    // that no event extends. Empty when there are more than `limit`.
    const std::vector<EventSet>& maximalConfigurations(size_t limit = 100000) {
        if (maximalKnown) return maximal;
        maximalKnown = true;
        std::unordered_set<EventSet> seen{0};
        std::vector<EventSet> work{0};
        while (!work.empty()) {
            EventSet c = work.back();
            work.pop_back();
            bool extended = false;
            for (uint32_t e = 0; e < E; e++) {
                if ((c & bit(e)) || !enabled(e, c)) continue;
                extended = true;
                if (seen.insert(c | bit(e)).second) work.push_back(c | bit(e));
            }
            if (!extended) maximal.push_back(c);
            if (seen.size() > limit) {
                tooMany = true;
                maximal.clear();
                return maximal;
            }
        }
        std::sort(maximal.begin(), maximal.end());
        return maximal;
    }
    bool tooManyConfigurations() const { return tooMany; }

    bool eligible(uint32_t t) const { return eventsOf[t] != 0 && !reachesInput(t); }

    std::vector<uint32_t> candidates(uint32_t t) const {
        std::vector<uint32_t> c;
        for (uint32_t u = 0; u < T; u++)
            if (neighbours[t][u]) c.push_back(u);
        return c;
    }

    // The inclusion-maximal candidate sets of t that meet every parity
    // condition, each with its initial token count, in no particular order.
    std::vector<FoundReduction> maximalSets(uint32_t t) const {
        std::vector<uint32_t> cand = candidates(t);
        if (cand.size() > 20) throw std::invalid_argument("too many candidates");
        bool tIsCandidate = std::find(cand.begin(), cand.end(), t) != cand.end();
        std::vector<uint32_t> valid;
        for (uint32_t s = 1; s < (1u << cand.size()); s++)
            if (satisfies(t, cand, s, tIsCandidate)) valid.push_back(s);
        std::vector<FoundReduction> found;
        for (uint32_t s : valid) {
            bool maximalSet = true;
            for (uint32_t o : valid)
                if (o != s && (o & s) == s) maximalSet = false;
            if (!maximalSet) continue;
            FoundReduction r{t, {}, 0};
            for (uint32_t i = 0; i < cand.size(); i++)
                if (s >> i & 1) r.set.push_back(cand[i]);
            r.n = initialTokens(t, supply(r.set));
            found.push_back(r);
        }
        return found;
    }

    // Some event of t takes its token from outside its causal past, and a
    // maximal configuration holds it without any set event that could supply it.
    bool canStarve(const FoundReduction& r) {
        EventSet w = supply(r.set);
        for (uint32_t e = 0; e < E; e++) {
            if (!(eventsOf[r.t] & bit(e))) continue;
            EventSet k = past[e];
            int sigma = r.n + __builtin_popcountll(k & w) - __builtin_popcountll(k & eventsOf[r.t]);
            if (sigma != -1) continue;
            EventSet excluded = w & ~k & ~future[e];
            for (EventSet m : maximalConfigurations())
                if ((m & bit(e)) && !(m & excluded)) return true;
        }
        return false;
    }

    std::vector<FoundReduction> validReductions() {
        std::vector<FoundReduction> all;
        for (uint32_t t = 0; t < T; t++) {
            if (!eligible(t)) continue;
            for (const FoundReduction& r : maximalSets(t))
                if (!canStarve(r)) all.push_back(r);
        }
        std::sort(all.begin(), all.end(), [](const FoundReduction& a, const FoundReduction& b) {
            if (a.t != b.t) return a.t < b.t;
            if (a.set.size() != b.set.size()) return a.set.size() < b.set.size();
            return a.set < b.set;
        });
        return all;
    }

    std::string text(const FoundReduction& r) const {
        std::string s;
        for (uint32_t u : r.set) s += (s.empty() ? "" : ",") + d.transitions[u];
        if (r.set.size() != 1) s = "{" + s + "}";
        return s + (r.n ? " -" + std::to_string(r.n) + "-> " : " --> ") + d.transitions[r.t];
    }

    RunOutcome expectedRun() {
        RunOutcome run;
        run.err = deadSignalWarnings();
        run.status = run.err.empty() ? 0 : 1;
        uint32_t listed = 0;
        for (uint32_t u = 0; u < T; u++)
            for (uint32_t v = 0; v < T; v++) listed += neighbours[u][v];
        run.err += "\nConcurrency relation: |V|=" + std::to_string(T) + " |E|=" + std::to_string(listed / 2);
        for (uint32_t t = 0; t < T; t++) run.xorLines += eligible(t);
        std::vector<FoundReduction> valid = validReductions();
        for (const FoundReduction& r : valid) run.out += text(r) + "\n";
        run.err += "\nNumber of valid concurrency reductions: " + std::to_string(valid.size());
        return run;
    }

private:
    const PrefixDescription& d;
    uint32_t E, T;
    std::vector<std::vector<uint32_t>> pre, post;  // condition indexes by event
    std::vector<int> producer;                      // event index, -1 for the initial cut
    std::vector<EventSet> consumers;                // by condition
    std::vector<int> cutKind;                       // 0 none, 1 initial, 2 no correspondent, 3 event
    std::vector<uint32_t> correspondent;            // event number for kind 3
    std::vector<EventSet> past, future;             // both include the event
    std::vector<EventSet> eventsOf;                 // by transition
    std::vector<std::vector<bool>> neighbours;
    std::vector<EventSet> maximal;
    bool maximalKnown = false, tooMany = false;

    void computePast(uint32_t e, std::vector<int>& state) {
        if (state[e] == 2) return;
        if (state[e] == 1) throw std::invalid_argument("causal cycle");
        state[e] = 1;
        past[e] = bit(e);
        for (uint32_t c : pre[e]) {
            if (producer[c] < 0) continue;
            computePast(static_cast<uint32_t>(producer[c]), state);
            past[e] |= past[producer[c]];
        }
        state[e] = 2;
    }

    bool enabled(uint32_t e, EventSet c) const {
        for (uint32_t b : pre[e]) {
            if (producer[b] >= 0 && !(c & bit(producer[b]))) return false;
            if (consumers[b] & c) return false;
        }
        return true;
    }

    EventSet supply(const std::vector<uint32_t>& set) const {
        EventSet w = 0;
        for (uint32_t u : set) w |= eventsOf[u];
        return w;
    }

    // 1 when every event of the set has an event of t in its local configuration.
    int initialTokens(uint32_t t, EventSet w) const {
        for (uint32_t e = 0; e < E; e++)
            if ((w & bit(e)) && !(past[e] & eventsOf[t])) return 0;
        return 1;
    }

    // Tokens of the implied place after configuration k: one per event of a set
    // transition, minus one per event of t; when t is a candidate its events
    // count only as set events.
    static int sigma(EventSet k, int n, EventSet w, EventSet tEvents, bool tIsCandidate) {
        return n + __builtin_popcountll(k & w) - (tIsCandidate ? 0 : __builtin_popcountll(k & tEvents));
    }
    static bool odd(int x) { return (x & 1) != 0; }

    bool satisfies(uint32_t t, const std::vector<uint32_t>& cand, uint32_t s, bool tIsCandidate) const {
        std::vector<uint32_t> set;
        for (uint32_t i = 0; i < cand.size(); i++)
            if (s >> i & 1) set.push_back(cand[i]);
        for (size_t i = 0; i < set.size(); i++)
            for (size_t j = i + 1; j < set.size(); j++)
                if (neighbours[set[i]][set[j]]) return false;
        EventSet w = supply(set), tEvents = eventsOf[t];
        int n = initialTokens(t, w);
        for (uint32_t e = 0; e < E; e++) {
            int after = sigma(past[e], n, w, tEvents, tIsCandidate);
            if ((w & bit(e)) && !odd(after)) return false;         // a token after each set event
            if ((tEvents & bit(e)) && !odd(after - n)) return false;  // t consumed one
            if (cutKind[e] == 1 && odd(after - n)) return false;      // same parity as initially
            if (cutKind[e] == 3 && odd(after - sigma(past[correspondent[e] - 1], n, w, tEvents, tIsCandidate)))
                return false;
            // A cut-off without a correspondent is compared with nothing.
        }
        return true;
    }

    // Dummy closure over the arcs vexil rebuilds: each transition takes the
    // places of its first event.
    bool reachesInput(uint32_t t) const {
        std::vector<bool> seen(T, false);
        std::vector<uint32_t> work{t};
        seen[t] = true;
        while (!work.empty()) {
            uint32_t x = work.back();
            work.pop_back();
            if (type(x) != 'd') {
                if (type(x) == 'i') return true;
                continue;
            }
            std::vector<uint32_t> outPlaces = firstEventPlaces(x, false);
            for (uint32_t y = 0; y < T; y++) {
                if (seen[y]) continue;
                std::vector<uint32_t> in = firstEventPlaces(y, true);
                for (uint32_t p : in)
                    if (std::find(outPlaces.begin(), outPlaces.end(), p) != outPlaces.end()) {
                        seen[y] = true;
                        work.push_back(y);
                        break;
                    }
            }
        }
        return false;
    }
    std::vector<uint32_t> firstEventPlaces(uint32_t t, bool preset) const {
        std::vector<uint32_t> places;
        for (uint32_t e = 0; e < E; e++) {
            if (label(e) != t) continue;
            for (uint32_t c : preset ? pre[e] : post[e]) places.push_back(d.conditions[c].place);
            break;
        }
        return places;
    }

    // "signal %s is dead" for every non-dummy signal without an event, in signal order.
    std::string deadSignalWarnings() const {
        struct SignalInfo {
            int type;
            std::string name;
            bool occurs;
        };
        std::vector<SignalInfo> signals;
        for (uint32_t t = 0; t < T; t++) {
            std::string name = signalOf(d.transitions[t]);
            int code = static_cast<int>(std::string("OIid").find(type(t)));
            auto at = std::find_if(signals.begin(), signals.end(), [&](const SignalInfo& s) { return s.name == name; });
            if (at == signals.end()) at = signals.insert(signals.end(), {code, name, false});
            if (eventsOf[t]) at->occurs = true;
        }
        std::sort(signals.begin(), signals.end(), [](const SignalInfo& a, const SignalInfo& b) {
            if (a.type != b.type) return a.type < b.type;
            if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
            return a.name < b.name;
        });
        std::string warnings;
        for (const SignalInfo& s : signals)
            if (s.type != 3 && !s.occurs) warnings += "\nWarning: signal " + s.name + " is dead\n";
        return warnings;
    }
};

#endif
