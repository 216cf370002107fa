#ifndef VEXIL_TESTS_REDUCE_PREFIXTESTSUPPORT_H
#define VEXIL_TESTS_REDUCE_PREFIXTESTSUPPORT_H

#include <gtest/gtest.h>

#include <string>

#include "PrefixFixture.h"
#include "model/Prefix.h"
#include "reduce/PrefixQueries.h"

inline std::string labelsOf(const TransitionList& list) {
    std::string s;
    for (const Transition* t : list) s += (s.empty() ? "" : " ") + t->label;
    return s;
}

inline std::string namesOf(const EventList& list) {
    std::string s;
    for (const Event* e : list) s += (s.empty() ? "" : " ") + std::string(e->name());
    return s;
}

// Conflict and causality in one small prefix (c: condition, e: event):
//   c1 -> e1 (a) | e2 (b)      e1 -> c2 -> e3 (y) -> c7 -> e7 (x)
//   e2 -> c3, c4 -> e4 (z) -> c6 -> e6 (v, cut-off)
//   c5 -> e5 (w), unrelated to all others; O.n+ has no event.
inline PrefixBuilder conflictPrefix() {
    PrefixBuilder b;
    b.places({"p1", "p2", "p3", "p4", "p5", "p6", "p7"})
        .transitions({"O.a+", "O.b+", "O.y+", "O.z+", "O.w+", "O.v+", "O.x+", "O.n+"});
    uint32_t e1 = b.event("O.a+"), e2 = b.event("O.b+"), e3 = b.event("O.y+"), e4 = b.event("O.z+");
    uint32_t e5 = b.event("O.w+"), e6 = b.event("O.v+"), e7 = b.event("O.x+");
    b.initial("p1", {e1, e2});
    b.condition("p2", e1, {e3});
    b.condition("p3", e2, {e4});
    b.initial("p4", {e4});
    b.initial("p5", {e5});
    b.condition("p6", e4, {e6});
    b.condition("p7", e3, {e7});
    b.cutOff(e6, 0);
    return b;
}

#endif
