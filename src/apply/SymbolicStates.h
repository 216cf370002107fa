#ifndef VEXIL_APPLY_SYMBOLICSTATES_H
#define VEXIL_APPLY_SYMBOLICSTATES_H

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <bdd.h>

#include "apply/Effects.h"
#include "apply/SignalCodes.h"
#include "apply/StateGraph.h"
#include "model/StgNet.h"

// The reachable states of a net and of nets reduced from it, as BDDs: one
// variable per place, one per signal (its value flipped by every firing of
// it, so relative to the initial values), and a few variables for the places
// a reduction adds, at the top of the order (two, or as many as asked for).
// A reduced state is a state of the original and the tokens of the added
// places.
//
// BuDDy keeps one engine per process and is not thread-safe: at most one
// SymbolicStates exists at a time, used from one thread. Every computation
// stops when the engine would need more than maxNodes nodes; that result is
// TooLarge and nothing of it is kept.
class SymbolicStates {
public:
    // The smallest node limit the engine works with; a smaller one is raised to it.
    static constexpr uint32_t MinimumNodes = 16;

    SymbolicStates(const StgNet& net, const Signals& signals, uint32_t maxNodes, uint32_t addedPlaces = 2);
    ~SymbolicStates();
    SymbolicStates(const SymbolicStates&) = delete;
    SymbolicStates& operator=(const SymbolicStates&) = delete;

    // The reachable set of the original; Unsafe when a firing would put a
    // second token into a place.
    Exploration explore();
    // After explore: false with the signal named when no initial value of it
    // fits every transition.
    bool consistent(std::string& signal) const;
    // After explore: the original's figures under the rule.
    NetEffects originalEffects(CountRule rule = CountRule::Every);

    // The reachable markings of the original with places added (matched by name as
    // exploreReduced does); Unsafe when an added place overflows. The signal
    // values are left out: what is enabled depends on the marking alone.
    Exploration exploreReduced(const StgNet& reduced);
    // After exploreReduced, of a consistent original: its figures, the signal
    // values of each marking being those the original has at it.
    NetEffects reducedEffects(CountRule rule = CountRule::Every);
    // After exploreReduced: whether it has a deadlock the original does not
    // have, and whether one of delayed (transitions of the original) can be
    // starved. False when the node limit was reached.
    bool checkReduced(const std::vector<uint32_t>& delayed, bool& newDeadlock, bool& starved);

    // Whether the node limit was reached since the last exploreReduced (or
    // since the start): the results since then are void. The next
    // exploreReduced first recovers: it empties the engine's caches and drops
    // what was kept for later rows, so that no wrong result outlives the row.
    bool exhausted() const;
    // Runs row, which starts with exploreReduced, and runs it once more from
    // a fresh engine when it ran out of nodes with BDDs kept from earlier rows
    // (they took nodes that a fresh engine has). So a row's result does not
    // depend on the rows before it in the same process, nor on -j.
    void runRow(const std::function<void()>& row);

    // Steps for witnesses, after exploreReduced; transitions numbered as in
    // the original, states of the reduced net.
    const bdd& reducedInitial() const { return reduced.initial; }
    const bdd& reducedStates() const { return reducedReach; }
    bdd successors(const bdd& states, uint32_t t) const { return image(states, reduced.moves[t]); }
    bdd predecessors(const bdd& states, uint32_t t, const bdd& care) const {
        return preImage(states, reduced.moves[t], care);
    }
    // The reachable states without a move whose original state has one.
    bdd newDeadlocks() const;
    // The reachable states from which t can no longer fire although the
    // original could still fire it; false when the node limit was reached.
    bool starving(uint32_t t, bdd& result);
    // The markings in a set of states, signal values aside.
    double markingCount(const bdd& states) const;
    // The places of the reduced net marked in one state (a full assignment), ascending.
    std::vector<uint32_t> markedPlaces(const bdd& state, const StgNet& reduced) const;

private:
    // A transition as an image: where it is enabled, what it sets.
    struct Move {
        bdd enabled;    // cube: its input places marked
        bdd sets;       // cube: output places marked, other input places empty
        bdd touched;    // the variables of its input and output places
        bdd overflows;  // some output place that is not an input place is marked
        std::vector<int> pre, post;  // variables of its input and output places, ascending
        int flips = -1; // the variable of its signal, -1 for a dummy
    };
    struct Moves {
        std::vector<Move> moves;
        bdd initial;
    };

    const StgNet& net;
    const Signals& signals;
    uint32_t limit;
    uint32_t slots;                    // variables for added places
    std::vector<uint32_t> order;       // transitions in the order images are chained
    std::vector<int> placeVar;         // per place of the original
    std::vector<int> signalVar;        // per signal, -1 when it has no transition
    bdd markingVars, codeVars;         // variable sets
    bdd addedVars;                     // the variables of the added places
    Moves original, reduced;
    bdd reach, reducedReach;
    NetEffects originalFigures;
    std::vector<std::pair<uint32_t, uint32_t>> concurrent;  // of the original, a < b
    std::map<uint32_t, bdd> canFireOriginal;                // per delayed transition: markings from which it can fire,
                                                            // whatever the added places hold
    Moves originalMarkings;                                 // the original's moves without the signals, once needed
    bdd reachMarkings;                                      // the original's reachable markings, once needed

    void recover();
    bool fresh() const;  // nothing kept from earlier rows
    std::vector<int> reducedPlaceVars(const StgNet& r) const;
    bool originalCanFire(uint32_t t, const bdd*& could);
    Move moveOf(const StgNet& n, uint32_t t, const std::vector<int>& varOf) const;
    bdd image(const bdd& states, const Move& m) const;
    bdd preImage(const bdd& states, const Move& m, const bdd& care) const;
    Exploration fixpoint(const Moves& moves, bdd& result) const;
    bool canFire(const Moves& moves, const bdd& care, uint32_t t, bdd& result) const;
    // Of states (those the rule counts), with the pairs from markings (states or its markings).
    NetEffects effects(const Moves& moves, const bdd& states, const bdd& markings,
                       const std::vector<std::pair<uint32_t, uint32_t>>* among, CountRule rule);
};

#endif
