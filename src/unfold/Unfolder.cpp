#include "unfold/Unfolder.h"

#include <algorithm>
#include <queue>
#include <unordered_map>

#include "unfold/AdequateOrder.h"
#include "unfold/CoRelation.h"
#include "unfold/EventSet.h"
#include "report/Format.h"

namespace {

const uint32_t NoIndex = UINT32_MAX;

// An event that may be added: its preset is a co-set of extendable
// conditions. Carries what the order and the cut-off test need of its local
// configuration.
struct Extension {
    uint32_t transition = 0;
    std::vector<uint32_t> preset;  // conditions, ascending
    uint32_t level = 0;            // Foata level of the event itself
    EventSet past;                 // the local configuration without the event
    ConfigurationKey key;
    uint64_t markingHash = 0;      // of the final marking's change to the initial one
};

class Unfolder;

struct LaterExtension {
    Unfolder* unfolder;
    bool operator()(Extension* a, Extension* b) const;
};

class Unfolder {
public:
    Unfolder(const StgNet& net, Unfolding& prefix) : net(net), prefix(prefix), queue(LaterExtension{this}) {}
    ~Unfolder() {
        for (; !queue.empty(); queue.pop()) delete queue.top();
    }
    bool run(std::string& problem);
    int compare(Extension& a, Extension& b);

private:
    const StgNet& net;
    Unfolding& prefix;
    std::vector<std::vector<uint32_t>> consumers;  // per place: the transitions it feeds
    std::vector<uint64_t> placeHash;               // a random word per place
    std::vector<uint64_t> transitionHash;          // how firing changes the marking hash
    std::vector<uint32_t> level;                   // per event: its Foata level
    std::vector<EventSet> localConfiguration;      // per event, itself included; empty for cut-offs
    // Only conditions that may be extended, the initial cut and the postsets
    // of non-cut-off events, get a co index; live[p] lists those of place p.
    CoRelation co;
    std::vector<uint32_t> coIndex;                 // per condition, NoIndex if none
    std::vector<uint32_t> conditionAt;             // per co index; ascending like the co indices
    std::vector<std::vector<uint32_t>> live;       // per place: co indices, ascending
    std::priority_queue<Extension*, std::vector<Extension*>, LaterExtension> queue;
    std::unordered_multimap<uint64_t, uint32_t> eventOfHash;  // non-cut-off events by marking hash
    std::string failure;
    // Scratch space, all zero between uses.
    std::vector<uint32_t> countOf;                 // per transition
    std::vector<int64_t> tokenChange;              // per place
    std::vector<uint32_t> touched;
    // Search state of findExtensions.
    std::vector<std::vector<uint32_t>> candidates;
    std::vector<uint32_t> chosen;

    void addConditions(uint32_t producer, const std::vector<uint32_t>& places, std::vector<uint32_t>& created);
    void makeLive(const std::vector<uint32_t>& conditions, const std::vector<uint64_t>& row);
    bool concurrentWithAll(uint32_t index, const std::vector<uint32_t>& conditions) const;
    bool checkSecondToken(uint32_t transition, const std::vector<uint32_t>& preset);
    void notSafe(uint32_t transition, uint32_t place);
    void findExtensions(uint32_t index);
    void choose(uint32_t transition, size_t j);
    void queueExtension(uint32_t transition);
    void parikhOf(const EventSet& events, uint32_t extra, ParikhVector& parikh);
    void fillFoata(Extension& x);
    bool sameMarking(const ParikhVector& a, const ParikhVector& b);
    void findCorrespondent(const Extension& x, PrefixEvent& event);
    bool addEvent(Extension& x);
};

bool LaterExtension::operator()(Extension* a, Extension* b) const { return unfolder->compare(*a, *b) > 0; }

int Unfolder::compare(Extension& a, Extension& b) {
    int c = compareSizeAndParikh(a.key, b.key);
    if (c) return c;
    fillFoata(a);
    fillFoata(b);
    return compareFoata(a.key, b.key);
}

void Unfolder::addConditions(uint32_t producer, const std::vector<uint32_t>& places, std::vector<uint32_t>& created) {
    for (uint32_t p : places) {
        PrefixCondition c;
        c.place = p;
        c.producer = producer;
        created.push_back(static_cast<uint32_t>(prefix.conditions.size()));
        prefix.conditions.push_back(c);
        coIndex.push_back(NoIndex);
    }
}

// The conditions, created together, become extendable: concurrent with each
// other and with the members of the row.
void Unfolder::makeLive(const std::vector<uint32_t>& conditions, const std::vector<uint64_t>& row) {
    uint32_t first = co.addGroup(static_cast<uint32_t>(conditions.size()), row);
    for (size_t k = 0; k < conditions.size(); k++) {
        coIndex[conditions[k]] = first + static_cast<uint32_t>(k);
        conditionAt.push_back(conditions[k]);
        live[prefix.conditions[conditions[k]].place].push_back(first + static_cast<uint32_t>(k));
    }
}

bool Unfolder::concurrentWithAll(uint32_t index, const std::vector<uint32_t>& conditions) const {
    for (uint32_t b : conditions)
        if (!co.test(index, coIndex[b])) return false;
    return true;
}

// An extendable condition of a place in the transition's postset that is
// concurrent with the whole preset would meet a second token there. Checking
// every new event so is enough: a smallest configuration with a second token
// holds no cut-off, since the future of a cut-off repeats, sooner in the
// order, after its correspondent; so the event that completes it is added
// while the other token's condition is extendable.
bool Unfolder::checkSecondToken(uint32_t transition, const std::vector<uint32_t>& preset) {
    for (uint32_t p : net.postset[transition])
        for (uint32_t d : live[p])
            if (concurrentWithAll(d, preset)) {
                notSafe(transition, p);
                return false;
            }
    return true;
}

void Unfolder::notSafe(uint32_t transition, uint32_t place) {
    assignFormatted(failure, "the net is not safe: firing %s can put a second token in place %s",
                    net.transitions[transition].c_str(), net.places[place].c_str());
}

// Every extension whose preset has the new condition at this co index as its
// newest member, so that each is found exactly once.
void Unfolder::findExtensions(uint32_t index) {
    uint32_t place = prefix.conditions[conditionAt[index]].place;
    for (uint32_t t : consumers[place]) {
        const std::vector<uint32_t>& pre = net.preset[t];
        candidates.assign(pre.size(), std::vector<uint32_t>());
        bool possible = true;
        for (size_t j = 0; j < pre.size() && possible; j++) {
            if (pre[j] == place) {
                candidates[j].push_back(index);
                continue;
            }
            for (uint32_t d : live[pre[j]]) {
                if (d >= index) break;
                if (co.test(index, d)) candidates[j].push_back(d);
            }
            possible = !candidates[j].empty();
        }
        if (!possible) continue;
        chosen.clear();
        choose(t, 0);
    }
}

void Unfolder::choose(uint32_t transition, size_t j) {
    if (j == candidates.size()) {
        queueExtension(transition);
        return;
    }
    for (uint32_t d : candidates[j]) {
        bool fits = true;
        for (size_t k = 0; k < chosen.size() && fits; k++) fits = co.test(chosen[k], d);
        if (!fits) continue;
        chosen.push_back(d);
        choose(transition, j + 1);
        chosen.pop_back();
    }
}

// The Parikh vector of the events, plus one occurrence of `extra` unless it is NoIndex.
void Unfolder::parikhOf(const EventSet& events, uint32_t extra, ParikhVector& parikh) {
    auto count = [this](uint32_t t) {
        if (!countOf[t]++) touched.push_back(t);
    };
    events.forEach([&](uint32_t e) { count(prefix.events[e].transition); });
    if (extra != NoIndex) count(extra);
    if (touched.size() * 8 < countOf.size()) {
        std::sort(touched.begin(), touched.end());
    } else {
        touched.clear();
        for (uint32_t t = 0; t < countOf.size(); t++)
            if (countOf[t]) touched.push_back(t);
    }
    parikh.clear();
    for (uint32_t t : touched) {
        parikh.push_back(TransitionCount{t, countOf[t]});
        countOf[t] = 0;
    }
    touched.clear();
}

void Unfolder::fillFoata(Extension& x) {
    if (!x.key.foata.empty()) return;
    std::vector<EventSet> levels(x.level);
    x.past.forEach([&](uint32_t e) { levels[level[e] - 1].appendLarger(e); });
    x.key.foata.resize(x.level);
    for (uint32_t i = 0; i + 1 < x.level; i++) parikhOf(levels[i], NoIndex, x.key.foata[i]);
    x.key.foata[x.level - 1].push_back(TransitionCount{x.transition, 1});
}

// Queues the extension by the chosen co indices. Its local configuration is
// the union of those of the preset's producers.
void Unfolder::queueExtension(uint32_t transition) {
    Extension* x = new Extension;
    x->transition = transition;
    for (uint32_t d : chosen) x->preset.push_back(conditionAt[d]);
    std::sort(x->preset.begin(), x->preset.end());
    for (uint32_t b : x->preset) {
        uint32_t f = prefix.conditions[b].producer;
        if (!f) continue;
        x->level = std::max(x->level, level[f - 1]);
        x->past.unite(localConfiguration[f - 1]);
    }
    x->level++;
    x->key.size = x->past.count() + 1;
    parikhOf(x->past, transition, x->key.parikh);
    for (const TransitionCount& tc : x->key.parikh) x->markingHash += tc.count * transitionHash[tc.transition];
    queue.push(x);
}

// The marking equation: equal Parikh vectors up to firings that cancel out.
bool Unfolder::sameMarking(const ParikhVector& a, const ParikhVector& b) {
    auto add = [this](const ParikhVector& x, int64_t sign) {
        for (const TransitionCount& tc : x) {
            for (uint32_t p : net.postset[tc.transition]) {
                if (!tokenChange[p]) touched.push_back(p);
                tokenChange[p] += sign * tc.count;
            }
            for (uint32_t p : net.preset[tc.transition]) {
                if (!tokenChange[p]) touched.push_back(p);
                tokenChange[p] -= sign * tc.count;
            }
        }
    };
    add(a, 1);
    add(b, -1);
    bool same = true;
    for (uint32_t p : touched) {
        same = same && tokenChange[p] == 0;
        tokenChange[p] = 0;
    }
    touched.clear();
    return same;
}

// A cut-off has the final marking of the initial configuration or of an earlier,
// hence smaller, event; only the first event of each marking is kept.
void Unfolder::findCorrespondent(const Extension& x, PrefixEvent& event) {
    if (x.markingHash == 0 && sameMarking(x.key.parikh, ParikhVector())) {
        event.cutOff = true;
        return;
    }
    auto range = eventOfHash.equal_range(x.markingHash);
    ParikhVector other;
    for (auto it = range.first; it != range.second; ++it) {
        parikhOf(localConfiguration[it->second], NoIndex, other);
        if (sameMarking(x.key.parikh, other)) {
            event.cutOff = true;
            event.correspondent = it->second + 1;
            return;
        }
    }
}

bool Unfolder::addEvent(Extension& x) {
    if (!checkSecondToken(x.transition, x.preset)) return false;
    uint32_t e = static_cast<uint32_t>(prefix.events.size());
    PrefixEvent event;
    event.transition = x.transition;
    event.preset = x.preset;
    findCorrespondent(x, event);
    addConditions(e + 1, net.postset[x.transition], event.postset);
    for (uint32_t b : x.preset) prefix.conditions[b].consumers.push_back(e);
    prefix.events.push_back(event);
    level.push_back(x.level);
    localConfiguration.emplace_back();
    if (event.cutOff) {
        prefix.cutOffCount++;
        return true;
    }
    eventOfHash.emplace(x.markingHash, e);
    localConfiguration[e].swap(x.past);
    localConfiguration[e].appendLarger(e);
    std::vector<uint64_t> row;
    co.copyRow(coIndex[x.preset[0]], row);
    for (size_t k = 1; k < x.preset.size(); k++) co.intersectRow(coIndex[x.preset[k]], row);
    const std::vector<uint32_t>& created = prefix.events[e].postset;
    makeLive(created, row);
    for (uint32_t c : created) findExtensions(coIndex[c]);
    return true;
}

bool Unfolder::run(std::string& problem) {
    uint32_t places = static_cast<uint32_t>(net.places.size());
    uint32_t transitions = static_cast<uint32_t>(net.transitions.size());
    consumers.assign(places, std::vector<uint32_t>());
    live.assign(places, std::vector<uint32_t>());
    countOf.assign(transitions, 0);
    tokenChange.assign(places, 0);
    uint64_t seed = 0x9e3779b97f4a7c15ull;
    for (uint32_t p = 0; p < places; p++) {
        // splitmix64: a fixed sequence keeps the run deterministic.
        uint64_t z = (seed += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        placeHash.push_back(z ^ (z >> 31));
    }
    for (uint32_t t = 0; t < transitions; t++) {
        if (net.preset[t].empty()) {
            assignFormatted(problem, "transition %s has no input place", net.transitions[t].c_str());
            return false;
        }
        uint64_t h = 0;
        for (uint32_t p : net.preset[t]) {
            consumers[p].push_back(t);
            h -= placeHash[p];
        }
        for (uint32_t p : net.postset[t]) h += placeHash[p];
        transitionHash.push_back(h);
    }
    std::vector<uint32_t> initial;
    addConditions(0, net.initialMarking, initial);
    makeLive(initial, std::vector<uint64_t>());
    for (uint32_t c : initial) findExtensions(coIndex[c]);
    while (!queue.empty()) {
        Extension* x = queue.top();
        queue.pop();
        bool added = addEvent(*x);
        delete x;
        if (!added) {
            problem = failure;
            return false;
        }
    }
    return true;
}

}  // namespace

bool unfold(const StgNet& net, Unfolding& prefix, std::string& problem) {
    prefix = Unfolding();
    Unfolder unfolder(net, prefix);
    return unfolder.run(problem);
}
