#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BruteForceReductions.h"
#include "PrefixFixture.h"

// Small prefixes whose reductions are worked out by hand: vexil must print
// exactly these lines, and the brute-force evaluator must find them too (which
// keeps the evaluator of the randomised check honest).

namespace {

struct HandCase {
    const char* what;
    PrefixBuilder prefix;
    std::string out;
    std::string warnings;  // load-time messages before the relation line
    unsigned relationEdges;
    unsigned searches;  // one XOR statistics line each
    unsigned count;
    int status;
};

// One event per transition, each consuming its own initial condition unless
// listed together. w's event may be a cut-off with the given correspondent.
PrefixBuilder twoConcurrentOutputs(bool wIsCutOff = false, uint32_t correspondent = 0) {
    PrefixBuilder b;
    b.places({"p1", "p2", "p3", "p4"}).transitions({"O.u+", "O.w+"});
    uint32_t u = b.event("O.u+"), w = b.event("O.w+");
    b.initial("p1", {u});
    b.initial("p2", {w});
    b.condition("p3", u, {});
    b.condition("p4", w, {});
    if (wIsCutOff) b.cutOff(w, correspondent);
    return b;
}

// w and v consume the same initial condition; u is concurrent with both.
PrefixBuilder conflictingPair() {
    PrefixBuilder b;
    b.places({"p1", "p2", "p3", "p4", "p5"}).transitions({"O.u+", "O.w+", "O.v+"});
    uint32_t u = b.event("O.u+"), w = b.event("O.w+"), v = b.event("O.v+");
    b.initial("p1", {u});
    b.initial("p2", {w, v});
    b.condition("p3", u, {});
    b.condition("p4", w, {});
    b.condition("p5", v, {});
    return b;
}

// c and t are concurrent with everything, a and b are in conflict: sets of
// different sizes for one delayed transition, and concurrent candidates apart.
PrefixBuilder sizesAndMembers() {
    PrefixBuilder b;
    b.places({"p1", "p2", "p3", "p4", "p5", "p6", "p7"}).transitions({"O.c+", "O.a+", "O.b+", "O.t+"});
    uint32_t c = b.event("O.c+"), a = b.event("O.a+"), bb = b.event("O.b+"), t = b.event("O.t+");
    b.initial("p1", {c});
    b.initial("p2", {a, bb});
    b.initial("p3", {t});
    b.condition("p4", c, {});
    b.condition("p5", a, {});
    b.condition("p6", bb, {});
    b.condition("p7", t, {});
    return b;
}

// An occurrence net (no safe net unfolds to it): t occurs, then s twice
// concurrently, and t again after one s. Every event of s follows t, so the
// implied place starts marked; no event of t waits for a token from outside
// its causal past, so no deadlock question is asked, although one about the
// first t would be satisfiable.
PrefixBuilder markedImpliedPlace() {
    PrefixBuilder b;
    b.places({"p1", "p2", "p3", "p4", "p5", "p6"}).transitions({"O.t+", "O.s+"});
    uint32_t t1 = b.event("O.t+"), s1 = b.event("O.s+"), t2 = b.event("O.t+"), s2 = b.event("O.s+");
    b.initial("p1", {t1});
    b.condition("p2", t1, {s1});
    b.condition("p3", t1, {s2});
    b.condition("p4", s1, {t2});
    b.condition("p5", t2, {});
    b.condition("p6", s2, {});
    return b;
}

// u is concurrent with w only; z follows u and takes w's condition, so the
// maximal configuration {u, z} leaves u without w: "w --> u" is removed.
// With z a cut-off the answer must be the same, since the filter reads every
// event as ordinary.
PrefixBuilder starvedEvent(bool zIsCutOff) {
    PrefixBuilder b;
    b.places({"p1", "p2", "p3", "p4", "p5"}).transitions({"O.u+", "O.w+", "O.z+"});
    uint32_t u = b.event("O.u+"), w = b.event("O.w+"), z = b.event("O.z+");
    b.initial("p1", {u});
    b.initial("p2", {w, z});
    b.condition("p3", u, {z});
    b.condition("p4", w, {});
    b.condition("p5", z, {});
    if (zIsCutOff) b.cutOff(z, u);
    return b;
}

// Inputs, a dummy leading to an input, a dummy leading to an output, an output
// without events (dead: a warning) and a dummy without events (no warning).
PrefixBuilder signalKinds() {
    PrefixBuilder b;
    b.places({"p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8"})
        .transitions({"i.a+", "d.x", "i.b+", "d.y", "O.c+", "O.n+", "d.never"});
    uint32_t a = b.event("i.a+"), x = b.event("d.x"), bb = b.event("i.b+"), y = b.event("d.y"), c = b.event("O.c+");
    b.initial("p1", {a});
    b.initial("p2", {x});
    b.initial("p3", {y});
    b.condition("p4", a, {});
    b.condition("p5", x, {bb});
    b.condition("p6", bb, {});
    b.condition("p7", y, {c});
    b.condition("p8", c, {});
    return b;
}

// a+ then a-, back to the initial marking: no concurrency at all.
PrefixBuilder sequence() {
    PrefixBuilder b;
    b.places({"p1", "p2"}).transitions({"O.a+", "O.a-"});
    uint32_t up = b.event("O.a+"), down = b.event("O.a-");
    b.initial("p1", {up});
    b.condition("p2", up, {down});
    b.condition("p1", down, {});
    b.cutOff(down, 0);
    return b;
}

std::vector<HandCase> handCases() {
    return {
        {"two concurrent outputs", twoConcurrentOutputs(), "O.w+ --> O.u+\nO.u+ --> O.w+\n", "", 1, 2, 2, 0},
        // After w the implied place holds one token more than initially, in
        // either direction: no reduction passes the comparison at the cut-off.
        {"cut-off with the initial configuration", twoConcurrentOutputs(true, 0), "", "", 1, 2, 0, 0},
        // Such a cut-off has nothing to be compared with, and adds no condition.
        {"cut-off without correspondent", twoConcurrentOutputs(true, 0xFFFFFFFFu), "O.w+ --> O.u+\nO.u+ --> O.w+\n", "", 1,
         2, 2, 0},
        {"w and v in conflict", conflictingPair(), "{O.w+,O.v+} --> O.u+\nO.u+ --> O.w+\nO.u+ --> O.v+\n", "", 2, 3,
         3, 0},
        {"order by transition, size, members", sizesAndMembers(),
         "O.t+ --> O.c+\n{O.a+,O.b+} --> O.c+\n"
         "O.c+ --> O.a+\nO.t+ --> O.a+\n"
         "O.c+ --> O.b+\nO.t+ --> O.b+\n"
         "O.c+ --> O.t+\n{O.a+,O.b+} --> O.t+\n",
         "", 5, 4, 8, 0},
        // Neighbour lists t: {s}, s: {t, s}; the odd sum 3 halves to 1.
        {"marked implied place", markedImpliedPlace(), "O.s+ -1-> O.t+\n", "", 1, 2, 1, 0},
        {"starved event", starvedEvent(false), "O.u+ --> O.w+\n", "", 1, 3, 1, 0},
        {"starved event after a cut-off", starvedEvent(true), "O.u+ --> O.w+\n", "", 1, 3, 1, 0},
        {"signal kinds", signalKinds(),
         "i.a+ --> d.y\nd.x --> d.y\ni.b+ --> d.y\n"
         "i.a+ --> O.c+\nd.x --> O.c+\ni.b+ --> O.c+\n",
         "\nWarning: signal n is dead\n", 8, 2, 6, 1},
        {"no valid reduction", sequence(), "", "", 0, 2, 0, 0},
    };
}

TEST(Reductions, HandCasesPrintExactly) {
    for (const HandCase& c : handCases()) {
        RunOutcome expected;
        expected.out = c.out;
        expected.err = c.warnings + "\nConcurrency relation: |V|=" +
                       std::to_string(c.prefix.description.transitions.size()) +
                       " |E|=" + std::to_string(c.relationEdges) +
                       "\nNumber of valid concurrency reductions: " + std::to_string(c.count);
        expected.xorLines = c.searches;
        expected.status = c.status;
        expectSameOutcome(expected, observeVexil(c.prefix.description), c.what);
        BruteForceReductions oracle(c.prefix.description);
        expectSameOutcome(expected, oracle.expectedRun(), std::string("evaluator: ") + c.what);
    }
}

}  // namespace
