#ifndef VEXIL_TESTS_SAT_CONFIGURATIONTESTSUPPORT_H
#define VEXIL_TESTS_SAT_CONFIGURATIONTESTSUPPORT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "PrefixFixture.h"
#include "model/Prefix.h"
#include "encode/PrefixSatChecker.h"

// Sets of events as bit masks: bit i is event number i + 1.
inline bool inSet(uint32_t set, const Event* e) { return (set >> (e->number - 1)) & 1; }

// Causally closed and conflict-free, computed on the model directly.
inline bool isConfiguration(const Prefix& prefix, uint32_t set) {
    for (uint32_t i = 0; i < prefix.eventCount(); i++) {
        const Event* e = prefix.event(i);
        if (!inSet(set, e)) continue;
        for (const Condition* c : e->preset)
            if (c->producer && !inSet(set, c->producer)) return false;
    }
    for (uint32_t i = 0; i < prefix.conditionCount(); i++) {
        int n = 0;
        for (const Event* f : prefix.condition(i)->consumers) n += inSet(set, f);
        if (n > 1) return false;
    }
    return true;
}

// A configuration that no event of the prefix extends.
inline bool isMaximalConfiguration(const Prefix& prefix, uint32_t set) {
    if (!isConfiguration(prefix, set)) return false;
    for (uint32_t i = 0; i < prefix.eventCount(); i++)
        if (!((set >> i) & 1) && isConfiguration(prefix, set | (1u << i))) return false;
    return true;
}

inline std::string eventNames(uint32_t set) {
    std::string s = "{";
    for (uint32_t i = 0; i < 32; i++)
        if ((set >> i) & 1) s += (s.size() > 1 ? " e" : "e") + std::to_string(i + 1);
    return s + "}";
}

// Whether the checker's formula has a model with exactly these events true,
// asked through standing group 2 as the deadlock filter asks.
inline bool hasModel(PrefixSatChecker& checker, const Prefix& prefix, uint32_t set) {
    CnfInstance& cnf = checker.cnf();
    cnf.renewGroup(cnf.groupId(2));
    ClauseGroup g = cnf.groupId(2);
    for (uint32_t i = 0; i < prefix.eventCount(); i++) {
        Literal x = checker.eventLiteral(prefix.event(i));
        cnf.addUnit(inSet(set, prefix.event(i)) ? x : ~x, g);
    }
    return cnf.solve();
}

// The models over the event variables are exactly the sets that `expected` accepts.
template <class Expected>
::testing::AssertionResult modelsAre(PrefixSatChecker& checker, const Prefix& prefix, Expected expected) {
    for (uint32_t set = 0; set < (1u << prefix.eventCount()); set++) {
        bool want = expected(set), got = hasModel(checker, prefix, set);
        if (want != got)
            return ::testing::AssertionFailure() << eventNames(set) << (want ? " should be a model" : " is a model");
    }
    return ::testing::AssertionSuccess();
}

// Events e1..e<events>, one transition each, and the conditions c1, c2, ...
// with their producers (0: initial) and consumers; cutOffs lists events whose
// correspondent is the initial configuration.
struct ConditionShape {
    uint32_t producer;
    std::vector<uint32_t> consumers;
};
inline PrefixBuilder prefixOf(uint32_t events, const std::vector<ConditionShape>& conditions,
                              const std::vector<uint32_t>& cutOffs = {}) {
    PrefixBuilder b;
    b.description.places.push_back("p");
    for (uint32_t e = 1; e <= events; e++) {
        b.description.transitions.push_back("O.t" + std::to_string(e) + "+");
        b.event("O.t" + std::to_string(e) + "+");
    }
    for (const ConditionShape& c : conditions) {
        PrefixDescription::ConditionRecord r;
        r.place = 1;
        r.producer = c.producer;
        r.consumers = c.consumers;
        b.description.conditions.push_back(r);
    }
    for (uint32_t e : cutOffs) b.cutOff(e, 0);
    return b;
}

// An occurrence net of up to `maxEvents` events, each on a co-set of one to
// three conditions, so that presets nest and conflicts arise where conditions
// are shared; every event occurs in some configuration. With cutOffs, some
// events become cut-offs (correspondent: the initial configuration).
inline PrefixBuilder randomOccurrenceNet(std::mt19937& rng, uint32_t maxEvents, bool cutOffs) {
    auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    PrefixBuilder b;
    PrefixDescription& d = b.description;
    d.places.push_back("p");
    std::vector<uint32_t> past;  // masks of local configurations, by event index
    auto addCondition = [&](uint32_t producer) {
        PrefixDescription::ConditionRecord r;
        r.place = 1;
        r.producer = producer;
        d.conditions.push_back(r);
    };
    for (uint32_t i = 0, n = 1 + pick(3); i < n; i++) addCondition(0);
    uint32_t events = 1 + pick(maxEvents);
    for (uint32_t tries = 0; d.eventLabels.size() < events && tries < 100; tries++) {
        std::vector<uint32_t> preset;
        for (uint32_t i = 0, n = 1 + pick(3); i < n; i++) {
            uint32_t c = pick(static_cast<uint32_t>(d.conditions.size()));
            if (std::find(preset.begin(), preset.end(), c) == preset.end()) preset.push_back(c);
        }
        uint32_t before = 0;
        for (uint32_t c : preset)
            if (d.conditions[c].producer) before |= past[d.conditions[c].producer - 1];
        bool coSet = true;
        for (uint32_t c : preset)
            for (uint32_t f : d.conditions[c].consumers) coSet = coSet && !((before >> (f - 1)) & 1);
        for (const auto& r : d.conditions) {
            int n = 0;
            for (uint32_t f : r.consumers) n += (before >> (f - 1)) & 1;
            coSet = coSet && n <= 1;
        }
        if (!coSet) continue;
        uint32_t e = static_cast<uint32_t>(d.eventLabels.size());
        d.transitions.push_back("O.t" + std::to_string(e + 1) + "+");
        d.eventLabels.push_back(e + 1);
        for (uint32_t c : preset) d.conditions[c].consumers.push_back(e + 1);
        past.push_back(before | (1u << e));
        for (uint32_t i = 0, n = pick(3); i < n; i++) addCondition(e + 1);
        if (cutOffs && pick(4) == 0) d.cutOffs.emplace_back(e + 1, 0);
    }
    return b;
}

#endif
