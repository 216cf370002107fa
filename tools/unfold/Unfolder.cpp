#include "Unfolder.h"

#include <algorithm>
#include <queue>
#include <unordered_map>

#include "AdequateOrder.h"
#include "CoRelation.h"
#include "driver/Format.h"

namespace {

const uint32_t NoIndex = UINT32_MAX;

// An event that may be added: its preset is a co-set of extendable
// conditions. Carries what the order and the cut-off test need of its local
// configuration.
struct Extension {
    uint32_t transition = 0;
    std::vector<uint32_t> preset;   // conditions, ascending
    uint32_t level = 0;             // Foata level of the event itself
    ConfigurationKey key;
    // The final marking as a change to the initial one: the places that lost
    // their token, NoIndex, the places that gained one; both ascending.
    std::vector<uint32_t> change;
};

struct LaterExtension {
    bool operator()(const Extension* a, const Extension* b) const {
        return compareConfigurations(a->key, b->key) > 0;
    }
};

struct WordsHash {
    size_t operator()(const std::vector<uint32_t>& words) const {
        uint64_t h = 1469598103934665603ull;
        for (uint32_t w : words) h = (h ^ w) * 1099511628211ull;
        return static_cast<size_t>(h);
    }
};

// Sorted a and b lose the elements they share.
void cancelCommon(std::vector<uint32_t>& a, std::vector<uint32_t>& b) {
    std::vector<uint32_t> onlyA, onlyB;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(onlyA));
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(onlyB));
    a.swap(onlyA);
    b.swap(onlyB);
}

class Unfolder {
public:
    Unfolder(const StgNet& net, Unfolding& prefix) : net(net), prefix(prefix) {}
    ~Unfolder() {
        for (; !queue.empty(); queue.pop()) delete queue.top();
    }
    bool run(std::string& problem);

private:
    const StgNet& net;
    Unfolding& prefix;
    std::vector<std::vector<uint32_t>> consumers;  // per place: the transitions it feeds
    std::vector<uint32_t> level;                   // per event: its Foata level
    // Only conditions that may be extended, the postsets of non-cut-off
    // events and the initial cut, get a co index; live[p] lists those of place p.
    CoRelation co;
    std::vector<uint32_t> coIndex;                 // per condition, NoIndex if none
    std::vector<uint32_t> conditionAt;             // per co index; ascending like the co indices
    std::vector<std::vector<uint32_t>> live;       // per place: co indices, ascending
    std::vector<std::vector<uint32_t>> cutOffsInto;  // per place: cut-offs with it in their postset
    std::priority_queue<Extension*, std::vector<Extension*>, LaterExtension> queue;
    std::unordered_map<std::vector<uint32_t>, uint32_t, WordsHash> eventOfChange;  // non-cut-off events
    std::vector<uint32_t> eventStamp, conditionStamp;
    uint32_t stamp = 0;
    std::string failure;
    // Search state of findExtensions.
    std::vector<std::vector<uint32_t>> candidates;
    std::vector<uint32_t> chosen;

    void addConditions(uint32_t producer, const std::vector<uint32_t>& places, std::vector<uint32_t>* created);
    void makeLive(const std::vector<uint32_t>& conditions, const std::vector<uint64_t>& row);
    bool concurrentWithAll(uint32_t index, const std::vector<uint32_t>& conditions) const;
    bool checkSecondToken(uint32_t transition, const std::vector<uint32_t>& preset);
    void findExtensions(uint32_t index);
    void choose(uint32_t transition, size_t j);
    void queueExtension(uint32_t transition);
    bool addEvent(const Extension& x);
    void notSafe(uint32_t transition, uint32_t place);
};

void Unfolder::addConditions(uint32_t producer, const std::vector<uint32_t>& places, std::vector<uint32_t>* created) {
    for (uint32_t p : places) {
        PrefixCondition c;
        c.place = p;
        c.producer = producer;
        if (created) created->push_back(static_cast<uint32_t>(prefix.conditions.size()));
        prefix.conditions.push_back(c);
        coIndex.push_back(NoIndex);
        conditionStamp.push_back(0);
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
// concurrent with the whole preset would meet a second token there.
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
        for (uint32_t x : chosen) fits = fits && co.test(x, d);
        if (!fits) continue;
        chosen.push_back(d);
        choose(transition, j + 1);
        chosen.pop_back();
    }
}

// Builds the extension of the chosen co indices: its local configuration is
// walked once for the size, Parikh vector, Foata levels and final marking.
void Unfolder::queueExtension(uint32_t transition) {
    Extension* x = new Extension;
    x->transition = transition;
    for (uint32_t d : chosen) x->preset.push_back(conditionAt[d]);
    std::sort(x->preset.begin(), x->preset.end());
    stamp++;
    std::vector<uint32_t> past, stack;
    for (uint32_t b : x->preset) {
        uint32_t f = prefix.conditions[b].producer;
        if (f) x->level = std::max(x->level, level[f - 1]);
        if (f && eventStamp[f - 1] != stamp) {
            eventStamp[f - 1] = stamp;
            stack.push_back(f - 1);
        }
    }
    x->level++;
    while (!stack.empty()) {
        uint32_t e = stack.back();
        stack.pop_back();
        past.push_back(e);
        for (uint32_t b : prefix.events[e].preset) {
            uint32_t f = prefix.conditions[b].producer;
            if (f && eventStamp[f - 1] != stamp) {
                eventStamp[f - 1] = stamp;
                stack.push_back(f - 1);
            }
        }
    }
    x->key.size = static_cast<uint32_t>(past.size()) + 1;
    x->key.parikh.push_back(transition);
    x->key.foata.push_back(static_cast<uint64_t>(x->level) << 32 | transition);
    for (uint32_t e : past) {
        x->key.parikh.push_back(prefix.events[e].transition);
        x->key.foata.push_back(static_cast<uint64_t>(level[e]) << 32 | prefix.events[e].transition);
    }
    std::sort(x->key.parikh.begin(), x->key.parikh.end());
    std::sort(x->key.foata.begin(), x->key.foata.end());

    std::vector<uint32_t> lost, gained(net.postset[transition]);
    past.push_back(NoIndex);  // stands for the extension itself
    for (uint32_t e : past) {
        const std::vector<uint32_t>& pre = e == NoIndex ? x->preset : prefix.events[e].preset;
        for (uint32_t b : pre) {
            conditionStamp[b] = stamp;
            if (!prefix.conditions[b].producer) lost.push_back(prefix.conditions[b].place);
        }
    }
    past.pop_back();
    for (uint32_t e : past)
        for (uint32_t c : prefix.events[e].postset)
            if (conditionStamp[c] != stamp) gained.push_back(prefix.conditions[c].place);
    std::sort(lost.begin(), lost.end());
    std::sort(gained.begin(), gained.end());
    cancelCommon(lost, gained);
    x->change = lost;
    x->change.push_back(NoIndex);
    x->change.insert(x->change.end(), gained.begin(), gained.end());
    queue.push(x);
}

bool Unfolder::addEvent(const Extension& x) {
    if (!checkSecondToken(x.transition, x.preset)) return false;
    uint32_t e = static_cast<uint32_t>(prefix.events.size());
    PrefixEvent event;
    event.transition = x.transition;
    event.preset = x.preset;
    if (x.change.size() == 1) {
        event.cutOff = true;  // back to the initial marking
    } else {
        auto found = eventOfChange.find(x.change);
        if (found != eventOfChange.end()) {
            event.cutOff = true;
            event.correspondent = found->second + 1;
        } else {
            eventOfChange.emplace(x.change, e);
        }
    }
    prefix.events.push_back(event);
    level.push_back(x.level);
    eventStamp.push_back(0);
    for (uint32_t b : x.preset) prefix.conditions[b].consumers.push_back(e);
    std::vector<uint32_t> created;
    addConditions(e + 1, net.postset[x.transition], &created);
    prefix.events[e].postset = created;
    if (event.cutOff) {
        prefix.cutOffCount++;
        for (uint32_t p : net.postset[x.transition]) cutOffsInto[p].push_back(e);
        return true;
    }
    std::vector<uint64_t> row;
    co.copyRow(coIndex[x.preset[0]], row);
    for (size_t k = 1; k < x.preset.size(); k++) co.intersectRow(coIndex[x.preset[k]], row);
    makeLive(created, row);
    // A cut-off's postset is not extendable, so it is checked against new conditions here.
    for (uint32_t c : created)
        for (uint32_t f : cutOffsInto[prefix.conditions[c].place])
            if (concurrentWithAll(coIndex[c], prefix.events[f].preset)) {
                notSafe(x.transition, prefix.conditions[c].place);
                return false;
            }
    for (uint32_t c : created) findExtensions(coIndex[c]);
    return true;
}

bool Unfolder::run(std::string& problem) {
    uint32_t places = static_cast<uint32_t>(net.places.size());
    consumers.assign(places, std::vector<uint32_t>());
    live.assign(places, std::vector<uint32_t>());
    cutOffsInto.assign(places, std::vector<uint32_t>());
    for (uint32_t t = 0; t < net.transitions.size(); t++) {
        if (net.preset[t].empty()) {
            assignFormatted(problem, "transition %s has no input place", net.transitions[t].c_str());
            return false;
        }
        for (uint32_t p : net.preset[t]) consumers[p].push_back(t);
    }
    std::vector<uint32_t> initial;
    addConditions(0, net.initialMarking, &initial);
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
