#include "unfold/Unfolder.h"

#include <algorithm>
#include <cassert>
#include <deque>
#include <new>
#include <queue>
#include <stdexcept>
#include <unordered_map>

#include "report/Format.h"
#include "report/Messages.h"
#include "unfold/AdequateOrder.h"
#include "unfold/EventSet.h"
#include "unfold/MarkSet.h"
#include "unfold/PastUnion.h"

namespace {

// An event index that stands for none: no producer (producer - 1 of the
// initial cut wraps to it), no base, no event excepted.
const uint32_t NoEvent = UINT32_MAX;
// The consumer entry of a condition consumed by more than one event; other
// entries are 1 + the consumer, far below it.
const uint32_t SeveralConsumers = UINT32_MAX;

// An event that may be added: its preset is a co-set of extendable
// conditions. Carries what the order and the cut-off test need of its local
// configuration.
struct Extension {
    uint32_t transition = 0;
    std::vector<uint32_t> preset;  // conditions, ascending
    uint32_t level = 0;            // Foata level of the event itself
    EventSet past;                 // the local configuration without the event
    uint32_t base = NoEvent;       // the producer whose configuration past extends
    // key.parikh is filled in on demand, when sizes tie or markings are
    // compared: a long sequential run would otherwise copy a vector as long
    // as its past for every event.
    bool parikhKnown = false;
    ConfigurationKey key;
    uint64_t markingHash = 0;      // of the final marking's change to the initial one
};

class Unfolder;

struct LaterExtension {
    Unfolder* unfolder;
    bool operator()(Extension* a, Extension* b) const;
};

// Indices are 0-based inside; the description gets the file's 1-based ones.
// Concurrency of conditions is not stored: two conditions are concurrent when
// neither is consumed in the union of their pasts and that union is free of
// conflict, and a set is a co-set when its members are pairwise concurrent.
class Unfolder {
public:
    Unfolder(const StgNet& net, PrefixDescription& prefix, size_t maxEvents, size_t heldBudget,
             const UnfoldProgress& progress)
        : net(net), prefix(prefix), maxEvents(maxEvents), heldBudget(heldBudget), progress(progress),
          queue(LaterExtension{this}) {}
    ~Unfolder() {
        for (; !queue.empty(); queue.pop()) delete queue.top();
    }
    bool run(std::string& problem);
    int compare(Extension& a, Extension& b);

private:
    const StgNet& net;
    PrefixDescription& prefix;
    size_t maxEvents;
    size_t heldBudget;  // local configurations beyond it are dropped, oldest first
    const UnfoldProgress& progress;
    std::vector<std::vector<uint32_t>> consumers;  // per place: the transitions it feeds
    std::vector<uint64_t> placeHash;               // a random word per place
    std::vector<uint64_t> transitionHash;          // how firing changes the marking hash
    // Per event.
    std::vector<uint32_t> level;                   // Foata level
    std::vector<uint32_t> sizeOf;                  // of the local configuration
    std::vector<uint32_t> presetStart;             // preset of e: presetList[presetStart[e] .. presetStart[e + 1])
    std::vector<uint32_t> presetList;
    // Local configurations (the event included) of non-cut-off events, held
    // for the newest ones and rebuilt on demand.
    std::vector<EventSet> configuration;
    std::vector<ParikhVector> parikhOfEvent;       // of held configurations, when known
    std::vector<uint8_t> parikhKnown;              // per event: parikhOfEvent is filled in
    std::vector<uint32_t> baseOf;                  // per event: the base of its extension, NoEvent for none
    std::vector<uint64_t> hashOf;                  // per event: the marking hash of its local configuration
    std::vector<uint32_t> heldSerial;              // 0 when not held
    std::deque<std::pair<uint32_t, uint32_t>> heldOrder;  // (event, serial), oldest first
    uint32_t serials = 0;
    uint64_t heldUnits = 0;
    MarkSet conflicting;                           // events sharing a preset condition with another; only grows
    // Only conditions that may be extended, the initial cut and the postsets
    // of non-cut-off events, are live; live[p] lists those of place p, ascending.
    std::vector<std::vector<uint32_t>> live;
    // Per condition: 1 + its consumer, 0 for none, SeveralConsumers when the
    // description's list must be read; kept apart for a cache-friendly scan.
    std::vector<uint32_t> consumer;
    // Per live condition: every older live condition of its place lies in its
    // past. A scan of live[p] from the newest down stops at such a condition
    // whose producer is in the co-set's past: the older ones are consumed there.
    std::vector<uint8_t> afterOlder;
    std::priority_queue<Extension*, std::vector<Extension*>, LaterExtension> queue;
    std::unordered_multimap<uint64_t, uint32_t> eventOfHash;  // non-cut-off events by marking hash
    std::string failure;
    // The co-set being built: the union of its members' pasts and the events
    // that consume a member.
    PastUnion pastOfSet;
    MarkSet consumerOfSet;
    // Scratch space, all zero between uses.
    std::vector<uint32_t> countOf;                 // per transition
    std::vector<int64_t> tokenChange;              // per place
    std::vector<uint32_t> touched;
    std::vector<uint32_t> visited;                 // per event: the walk that saw it last
    uint32_t walks = 0;
    // Search state of findExtensions.
    std::vector<std::vector<uint32_t>> candidates;  // the first `places` are in use
    size_t places = 0;
    std::vector<uint32_t> chosen;
    size_t newest = 0;                             // position of the new condition in the preset

    uint32_t producerOf(uint32_t c) const { return prefix.conditions[c].producer - 1; }  // NoEvent for none
    const std::vector<uint32_t>& consumersOf(uint32_t c) const { return prefix.conditions[c].consumers; }
    const EventSet& configurationOf(uint32_t e);
    const ParikhVector& parikhOf(uint32_t e);
    void hold(uint32_t e);
    // What a held configuration takes, in 8-byte units; unchanged while held.
    uint64_t heldSize(uint32_t e) const {
        const EventSet& s = configuration[e];
        return (s.words.capacity() + 1) / 2 + s.bits.capacity() + parikhOfEvent[e].capacity() + 8;
    }
    void rebuild(uint32_t e);
    void dropOldConfigurations();
    bool fits(uint32_t c);
    bool consumedInSet(uint32_t c, uint32_t except);
    void join(uint32_t c);
    void clearSet();
    bool checkSecondToken(const Extension& x);
    void notSafe(uint32_t transition, uint32_t place);
    void findExtensions(uint32_t condition);
    void choose(uint32_t transition, size_t j);
    void queueExtension(uint32_t transition);
    void count(uint32_t t, uint32_t n) {
        if (!countOf[t]) touched.push_back(t);
        countOf[t] += n;
    }
    void takeCounts(ParikhVector& parikh);
    void parikhOfSet(const EventSet& events, ParikhVector& parikh);
    // Counts the events of past outside the base's configuration.
    template <class F>
    void forEachExtra(const EventSet& past, uint32_t base, F f);
    void fillParikh(Extension& x);
    void fillFoata(Extension& x);
    bool sameMarking(const ParikhVector& a, const ParikhVector& b);
    void findCorrespondent(Extension& x, bool& cutOff, uint32_t& correspondent);
    void addConditions(uint32_t producer, const std::vector<uint32_t>& places);
    void makeLive(uint32_t c);
    bool endsScan(uint32_t d) const {
        return afterOlder[d] && producerOf(d) != NoEvent && pastOfSet.contains(producerOf(d));
    }
    bool addEvent(Extension& x);
};

bool LaterExtension::operator()(Extension* a, Extension* b) const { return unfolder->compare(*a, *b) > 0; }

int Unfolder::compare(Extension& a, Extension& b) {
    if (a.key.size != b.key.size) return a.key.size < b.key.size ? -1 : 1;
    fillParikh(a);
    fillParikh(b);
    int c = compareSizeAndParikh(a.key, b.key);
    if (c) return c;
    fillFoata(a);
    fillFoata(b);
    return compareFoata(a.key, b.key);
}

const EventSet& Unfolder::configurationOf(uint32_t e) {
    if (!heldSerial[e]) rebuild(e);
    return configuration[e];
}

// A held configuration without its vector gets it from its base's, when that
// one is known, or else by counting the configuration; its held size is
// taken again.
const ParikhVector& Unfolder::parikhOf(uint32_t e) {
    if (!heldSerial[e]) rebuild(e);
    if (parikhKnown[e]) return parikhOfEvent[e];
    heldUnits -= heldSize(e);
    uint32_t b = baseOf[e];
    if (b != NoEvent && heldSerial[b] && parikhKnown[b]) {
        for (const TransitionCount& tc : parikhOfEvent[b]) count(tc.transition, tc.count);
        forEachExtra(configuration[e], b, [&](uint32_t f) { count(prefix.eventLabels[f] - 1, 1); });
        takeCounts(parikhOfEvent[e]);
    } else {
        parikhOfSet(configuration[e], parikhOfEvent[e]);
    }
    parikhKnown[e] = 1;
    heldUnits += heldSize(e);
    return parikhOfEvent[e];
}

void Unfolder::hold(uint32_t e) {
    heldSerial[e] = ++serials;
    heldOrder.emplace_back(e, serials);
    heldUnits += heldSize(e);
}

// The local configuration of e from the prefix itself: a walk back through
// the producers of the presets.
void Unfolder::rebuild(uint32_t e) {
    if (++walks == 0) {
        std::fill(visited.begin(), visited.end(), 0);
        walks = 1;
    }
    std::vector<uint32_t> stack{e}, members;
    visited[e] = walks;
    while (!stack.empty()) {
        uint32_t f = stack.back();
        stack.pop_back();
        members.push_back(f);
        for (uint32_t k = presetStart[f]; k < presetStart[f + 1]; k++) {
            uint32_t g = producerOf(presetList[k]);
            if (g != NoEvent && visited[g] != walks) {
                visited[g] = walks;
                stack.push_back(g);
            }
        }
    }
    std::sort(members.begin(), members.end());
    EventSet& set = configuration[e];
    set = EventSet();
    for (uint32_t f : members) set.appendLarger(f);
    parikhOfSet(set, parikhOfEvent[e]);
    parikhKnown[e] = 1;
    hold(e);
}

// Only here are configurations dropped, so references taken while one event
// is added stay valid.
void Unfolder::dropOldConfigurations() {
    assert(pastOfSet.sizeBound() == 0 && consumerOfSet.empty());
    while (heldUnits > heldBudget && !heldOrder.empty()) {
        std::pair<uint32_t, uint32_t> oldest = heldOrder.front();
        heldOrder.pop_front();
        uint32_t e = oldest.first;
        if (heldSerial[e] != oldest.second) continue;  // held again later
        heldUnits -= heldSize(e);
        heldSerial[e] = 0;
        EventSet().swap(configuration[e]);
        ParikhVector().swap(parikhOfEvent[e]);
        parikhKnown[e] = 0;
    }
}

// Whether condition c is concurrent with every member of the co-set being
// built: c is not consumed in the set's past, no member is consumed in c's
// past, and the two pasts hold no pair of events that consume one condition.
bool Unfolder::fits(uint32_t c) {
    if (consumer[c] == SeveralConsumers) {
        if (consumedInSet(c, NoEvent)) return false;
    } else if (consumer[c] && pastOfSet.contains(consumer[c] - 1)) {
        return false;
    }
    uint32_t f = producerOf(c);
    if (f == NoEvent || (consumerOfSet.empty() && conflicting.empty())) return true;
    const EventSet& past = configurationOf(f);
    for (size_t k = 0; k < past.words.size(); k++) {
        uint32_t w = past.words[k];
        if (past.bits[k] & consumerOfSet.word(w)) return false;
        for (uint64_t m = past.bits[k] & conflicting.word(w); m; m &= m - 1) {
            uint32_t h = (w << 6) + lowestBit(m);
            if (pastOfSet.contains(h)) continue;
            for (uint32_t i = presetStart[h]; i < presetStart[h + 1]; i++)
                if (consumer[presetList[i]] == SeveralConsumers && consumedInSet(presetList[i], h)) return false;
        }
    }
    return true;
}

// Whether an event other than `except` in the co-set's past consumes c: by
// the consumers of c or by the members of the past, whichever are fewer.
bool Unfolder::consumedInSet(uint32_t c, uint32_t except) {
    const std::vector<uint32_t>& all = consumersOf(c);
    if (all.size() <= pastOfSet.sizeBound()) {
        for (uint32_t g : all)
            if (g - 1 != except && pastOfSet.contains(g - 1)) return true;
        return false;
    }
    return pastOfSet.any([&](uint32_t g) {
        if (g == except) return false;
        for (uint32_t i = presetStart[g]; i < presetStart[g + 1]; i++)
            if (presetList[i] == c) return true;
        return false;
    });
}

void Unfolder::join(uint32_t c) {
    uint32_t f = producerOf(c);
    if (f != NoEvent) pastOfSet.join(configurationOf(f), sizeOf[f]);
    for (uint32_t g : consumersOf(c)) consumerOfSet.set(g - 1);
}

void Unfolder::clearSet() {
    pastOfSet.clear();
    consumerOfSet.undoTo(0);
}

// An extendable condition of a place in the transition's postset that is
// concurrent with the whole preset would meet a second token there. Checking
// every new event so is enough: a smallest configuration with a second token
// holds no cut-off, since the future of a cut-off repeats, sooner in the
// order, after its correspondent; so the event that completes it is added
// while the other token's condition is extendable.
bool Unfolder::checkSecondToken(const Extension& x) {
    uint32_t transition = x.transition;
    const std::vector<uint32_t>& preset = x.preset;
    clearSet();
    // The set is built only once a condition must be tried: with a preset
    // condition of many consumers, marking them all for every new one of them
    // would be quadratic.
    bool built = false;
    auto build = [&]() {
        pastOfSet.join(x.past, x.key.size - 1);  // the union of the preset's pasts
        for (uint32_t b : preset)
            for (uint32_t g : consumersOf(b)) consumerOfSet.set(g - 1);
        built = true;
    };
    for (uint32_t p : net.postset[transition]) {
        const std::vector<uint32_t>& list = live[p];
        for (size_t i = list.size(); i-- > 0;) {
            uint32_t d = list[i];
            if (!built) build();
            if (!std::binary_search(preset.begin(), preset.end(), d) && fits(d)) {
                clearSet();
                notSafe(transition, p);
                return false;
            }
            if (endsScan(d)) break;
        }
    }
    clearSet();
    return true;
}

void Unfolder::notSafe(uint32_t transition, uint32_t place) {
    assignFormatted(failure, "the net is not safe: firing %s can put a second token in place %s",
                    net.transitions[transition].c_str(), net.places[place].c_str());
}

// Every extension whose preset has the new condition as its newest member, so
// that each is found exactly once.
void Unfolder::findExtensions(uint32_t condition) {
    uint32_t place = prefix.conditions[condition].place - 1;
    clearSet();
    bool joined = false;
    for (uint32_t t : consumers[place]) {
        const std::vector<uint32_t>& pre = net.preset[t];
        if (candidates.size() < pre.size()) candidates.resize(pre.size());
        places = pre.size();
        if (pre.size() > 1 && !joined) {
            join(condition);
            joined = true;
        }
        bool possible = true;
        for (size_t j = 0; j < pre.size() && possible; j++) {
            candidates[j].clear();
            if (pre[j] == place) {
                candidates[j].push_back(condition);
                newest = j;
                continue;
            }
            const std::vector<uint32_t>& list = live[pre[j]];
            size_t i = std::lower_bound(list.begin(), list.end(), condition) - list.begin();
            while (i-- > 0) {
                if (fits(list[i])) candidates[j].push_back(list[i]);
                if (endsScan(list[i])) break;
            }
            std::reverse(candidates[j].begin(), candidates[j].end());
            possible = !candidates[j].empty();
        }
        if (possible) {
            chosen.clear();
            choose(t, 0);
        }
    }
    clearSet();
}

// The co-set being built holds the new condition and the chosen ones, all
// but a last one.
void Unfolder::choose(uint32_t transition, size_t j) {
    if (j == places) {
        queueExtension(transition);
        return;
    }
    for (uint32_t d : candidates[j]) {
        PastUnion::Point pastPoint = pastOfSet.point();
        size_t consumerPoint = consumerOfSet.point();
        if (j != newest) {
            if (!fits(d)) continue;
            if (j + 1 < places) join(d);  // the last one need not be
        }
        chosen.push_back(d);
        choose(transition, j + 1);
        chosen.pop_back();
        pastOfSet.undoTo(pastPoint);
        consumerOfSet.undoTo(consumerPoint);
    }
}

// Replaces parikh by the counts gathered with count(), by ascending
// transition, and sets them back to zero.
void Unfolder::takeCounts(ParikhVector& parikh) {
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

// The Parikh vector of the events.
void Unfolder::parikhOfSet(const EventSet& events, ParikhVector& parikh) {
    events.forEach([&](uint32_t e) { count(prefix.eventLabels[e] - 1, 1); });
    takeCounts(parikh);
}

void Unfolder::fillFoata(Extension& x) {
    if (!x.key.foata.empty()) return;
    std::vector<EventSet> levels(x.level);
    x.past.forEach([&](uint32_t e) { levels[level[e] - 1].appendLarger(e); });
    x.key.foata.resize(x.level);
    for (uint32_t i = 0; i + 1 < x.level; i++) parikhOfSet(levels[i], x.key.foata[i]);
    x.key.foata[x.level - 1].push_back(TransitionCount{x.transition, 1});
}

template <class F>
void Unfolder::forEachExtra(const EventSet& past, uint32_t base, F f) {
    const EventSet& had = configurationOf(base);
    size_t i = 0;
    for (size_t k = 0; k < past.words.size(); k++) {
        uint32_t w = past.words[k];
        while (i < had.words.size() && had.words[i] < w) i++;
        uint64_t extra = past.bits[k] & ~(i < had.words.size() && had.words[i] == w ? had.bits[i] : 0);
        forEachBit(extra, w << 6, f);
    }
}

// The Parikh vector is that of the base plus the events the others add.
void Unfolder::fillParikh(Extension& x) {
    if (x.parikhKnown) return;
    // The base's vector may itself be counted on demand: before any count here.
    const ParikhVector* had = x.base != NoEvent ? &parikhOf(x.base) : nullptr;
    count(x.transition, 1);
    if (had) {
        for (const TransitionCount& tc : *had) count(tc.transition, tc.count);
        forEachExtra(x.past, x.base, [&](uint32_t f) { count(prefix.eventLabels[f] - 1, 1); });
    }
    takeCounts(x.key.parikh);
    x.parikhKnown = true;
}

// Queues the extension of the chosen conditions. Its past is the union of
// the producers' local configurations, the largest one the base; its size
// and marking hash are the base's plus what the event and the others add.
void Unfolder::queueExtension(uint32_t transition) {
    Extension* x = new Extension;
    x->transition = transition;
    x->preset = chosen;
    std::sort(x->preset.begin(), x->preset.end());
    uint32_t base = NoEvent;
    for (uint32_t b : x->preset) {
        uint32_t f = producerOf(b);
        if (f == NoEvent) continue;
        x->level = std::max(x->level, level[f]);
        if (base == NoEvent || sizeOf[f] > sizeOf[base]) base = f;
    }
    if (base != NoEvent) x->past = configurationOf(base);
    for (uint32_t b : x->preset) {
        uint32_t f = producerOf(b);
        if (f != NoEvent && f != base) x->past.unite(configurationOf(f));
    }
    x->level++;
    x->base = base;
    x->key.size = 1;
    x->markingHash = transitionHash[transition];
    if (base != NoEvent) {
        x->key.size += sizeOf[base];
        x->markingHash += hashOf[base];
        forEachExtra(x->past, base, [&](uint32_t f) {
            x->markingHash += transitionHash[prefix.eventLabels[f] - 1];
            x->key.size++;
        });
    }
    assert(x->key.size == x->past.count() + 1);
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
void Unfolder::findCorrespondent(Extension& x, bool& cutOff, uint32_t& correspondent) {
    auto range = eventOfHash.equal_range(x.markingHash);
    if (x.markingHash != 0 && range.first == range.second) return;
    fillParikh(x);
    if (x.markingHash == 0 && sameMarking(x.key.parikh, ParikhVector())) {
        cutOff = true;
        return;
    }
    for (auto it = range.first; it != range.second; ++it) {
        if (sameMarking(x.key.parikh, parikhOf(it->second))) {
            cutOff = true;
            correspondent = it->second + 1;
            return;
        }
    }
}

void Unfolder::addConditions(uint32_t producer, const std::vector<uint32_t>& places) {
    for (uint32_t p : places) {
        PrefixDescription::ConditionRecord c;
        c.place = p + 1;
        c.producer = producer;
        prefix.conditions.push_back(c);
        consumer.push_back(0);
        afterOlder.push_back(0);
    }
}

void Unfolder::makeLive(uint32_t c) {
    std::vector<uint32_t>& list = live[prefix.conditions[c].place - 1];
    bool after = list.empty();
    uint32_t f = producerOf(c);
    if (!after && afterOlder[list.back()] && f != NoEvent) {
        const EventSet& past = configurationOf(f);
        for (uint32_t g : consumersOf(list.back())) after = after || past.contains(g - 1);
    }
    afterOlder[c] = after;
    list.push_back(c);
}

bool Unfolder::addEvent(Extension& x) {
    dropOldConfigurations();
    if (!checkSecondToken(x)) return false;
    if (maxEvents && prefix.eventLabels.size() >= maxEvents) {
        assignFormatted(failure, "the prefix has more than %zu events, the limit given with --max-events", maxEvents);
        return false;
    }
    uint32_t e = static_cast<uint32_t>(prefix.eventLabels.size());
    bool cutOff = false;
    uint32_t correspondent = 0;
    findCorrespondent(x, cutOff, correspondent);
    prefix.eventLabels.push_back(x.transition + 1);
    level.push_back(x.level);
    sizeOf.push_back(x.key.size);
    baseOf.push_back(x.base);
    hashOf.push_back(x.markingHash);
    for (uint32_t b : x.preset) {
        // A second consumer puts every consumer of the condition in conflict.
        // The earlier ones were set when the second came.
        if (!consumersOf(b).empty()) {
            conflicting.grow(e + 1);
            conflicting.set(e);
            if (consumersOf(b).size() == 1) conflicting.set(consumersOf(b)[0] - 1);
        }
        prefix.conditions[b].consumers.push_back(e + 1);
        consumer[b] = consumer[b] ? SeveralConsumers : e + 1;
        presetList.push_back(b);
    }
    presetStart.push_back(static_cast<uint32_t>(presetList.size()));
    uint32_t firstCreated = static_cast<uint32_t>(prefix.conditions.size());
    addConditions(e + 1, net.postset[x.transition]);
    uint32_t events = e + 1;
    pastOfSet.grow(events);
    consumerOfSet.grow(events);
    conflicting.grow(events);
    visited.resize(events, 0);
    configuration.emplace_back();
    parikhOfEvent.emplace_back();
    parikhKnown.push_back(0);
    heldSerial.push_back(0);
    if (cutOff) {
        prefix.cutOffs.emplace_back(e + 1, correspondent);
        return true;
    }
    eventOfHash.emplace(x.markingHash, e);
    configuration[e].swap(x.past);
    configuration[e].appendLarger(e);
    if (x.parikhKnown) {
        parikhOfEvent[e].swap(x.key.parikh);
        parikhKnown[e] = 1;
    }
    hold(e);
    uint32_t created = static_cast<uint32_t>(prefix.conditions.size());
    for (uint32_t c = firstCreated; c < created; c++) makeLive(c);
    for (uint32_t c = firstCreated; c < created; c++) findExtensions(c);
    return true;
}

bool Unfolder::run(std::string& problem) {
    uint32_t places = static_cast<uint32_t>(net.places.size());
    uint32_t transitions = static_cast<uint32_t>(net.transitions.size());
    consumers.assign(places, std::vector<uint32_t>());
    live.assign(places, std::vector<uint32_t>());
    countOf.assign(transitions, 0);
    tokenChange.assign(places, 0);
    presetStart.assign(1, 0);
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
    prefix.places = net.places;
    prefix.transitions = net.transitions;
    addConditions(0, net.initialMarking);
    uint32_t initial = static_cast<uint32_t>(prefix.conditions.size());
    for (uint32_t c = 0; c < initial; c++) makeLive(c);
    for (uint32_t c = 0; c < initial; c++) findExtensions(c);
    while (!queue.empty()) {
        Extension* x = queue.top();
        queue.pop();
        bool added = addEvent(*x);
        delete x;
        if (!added) {
            problem = failure;
            return false;
        }
        size_t events = prefix.eventLabels.size();
        if (progress && events % UnfoldProgressInterval == 0) progress(events);
    }
    return true;
}

}  // namespace

bool unfold(const StgNet& net, PrefixDescription& prefix, std::string& problem, size_t maxEvents,
            size_t heldBudget, const UnfoldProgress& progress) {
    prefix = PrefixDescription();
    // Growth past what a container can address does not reach the new-handler.
    try {
        Unfolder unfolder(net, prefix, maxEvents, heldBudget, progress);
        return unfolder.run(problem);
    } catch (const std::bad_alloc&) {
        onMemoryExhausted();
    } catch (const std::length_error&) {
        onMemoryExhausted();
    }
}
