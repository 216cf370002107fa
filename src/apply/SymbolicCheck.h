#ifndef VEXIL_APPLY_SYMBOLICCHECK_H
#define VEXIL_APPLY_SYMBOLICCHECK_H

#include <cstdint>
#include <memory>
#include <vector>

#include "apply/SignalCodes.h"
#include "apply/StateCheck.h"
#include "apply/StateGraph.h"
#include "model/StgNet.h"

class SymbolicStates;

// What the BDDs decide about one reduced net; transitions and places are
// numbered as in the reduced net.
struct SymbolicVerdict {
    double states = 0;                       // reachable markings of the reduced net
    bool deadlockFree = false;
    std::vector<uint32_t> deadlockSequence;  // a shortest firing sequence to a new deadlock
    std::vector<uint32_t> deadlockMarking;   // the places marked there, ascending
    // In the order asked; each sequence as short as findStarvation's, the cycle
    // the shortest through its first state, which need not be the nearest one.
    std::vector<Starvation> starved;
};

// Deadlocks and starvation of nets reduced from one original, decided on
// BDDs of the markings (signal values play no part) for nets above the
// explicit limit, with witnesses of the same kind as the state graph's: a
// shortest firing sequence to a bad state, from breadth-first layers of the
// reduced reachable set walked back with preimages one concrete state at a
// time, and from a starving state a way into a cycle and the cycle.
//
// The BDD engine is one per process: at most one SymbolicCheck checks at a
// time, from one thread. The engine starts at the first check, which also
// explores the original, and lasts as long as this object.
class SymbolicCheck {
public:
    // addedPlaces: the most places a reduced net adds to the original.
    SymbolicCheck(const StgNet& original, uint32_t maxNodes, uint32_t addedPlaces);
    ~SymbolicCheck();
    SymbolicCheck(const SymbolicCheck&) = delete;
    SymbolicCheck& operator=(const SymbolicCheck&) = delete;

    // Decides whether reduced has a deadlock the original does not have and
    // which of starvable (its transitions, each occurring somewhere) can be
    // starved. Complete with the verdict; TooLarge when the BDDs outgrow the
    // node limit; Unsafe when the original is not safe (originalUnsafe) or a
    // new place can hold two tokens.
    Exploration check(const StgNet& reduced, const std::vector<uint32_t>& starvable, SymbolicVerdict& verdict);
    bool originalUnsafe() const { return originalExploration == Exploration::Unsafe; }
    uint32_t maxNodes() const { return limit; }

private:
    const StgNet& original;
    uint32_t limit, slots;
    Signals none;  // no signals: the check needs the markings only
    std::unique_ptr<SymbolicStates> engine;
    Exploration originalExploration = Exploration::TooLarge;

    Exploration checkOnce(const StgNet& reduced, const std::vector<uint32_t>& starvable, SymbolicVerdict& verdict);
};

#endif
