#ifndef VEXIL_APPLY_REDUCEDCHECK_H
#define VEXIL_APPLY_REDUCEDCHECK_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "apply/StateCheck.h"
#include "apply/StateGraph.h"
#include "model/StgNet.h"
#include "unfold/Unfolder.h"

// A reachable marking of the reduced net at which nothing can fire although
// the original net, in the same marking of its own places, could go on.
struct NewDeadlock {
    std::vector<uint32_t> sequence;  // transitions of the reduced net, a firing sequence from the initial marking
    std::vector<uint32_t> marking;   // places of the reduced net marked at its end, ascending
};

// Searches the complete prefix of the reduced net for a configuration without
// cut-offs whose final marking enables no event of the prefix (cut-offs
// included) while its projection on the original's places enables a
// transition of the original. Since adding places only removes behaviour,
// that projection is reachable in the original, so this finds exactly the
// deadlocks the original does not have. Places and transitions of the two
// nets are matched by name.
bool findNewDeadlock(const StgNet& original, const StgNet& reduced, const PrefixDescription& prefix,
                     NewDeadlock& found);

class SymbolicCheck;

// The original's state graph, explored once for all the checks of a run.
struct OriginalStates {
    Exploration exploration = Exploration::TooLarge;
    NetStates states;
    uint64_t maxStates = 0;  // the limit, for the original and every reduced graph
    // The graph did not fit in the memory the process had left: maxStates is then the states it had reached.
    bool memoryBound = false;
    // Where the graphs are above the limit: the BDDs that decide instead, or
    // none (then deadlocks are looked for on the prefix). Used from one thread.
    SymbolicCheck* bdds = nullptr;
};
// Within maxStates and within a quarter of the memory the process has left:
// a graph that memory cannot hold is above the limit, as a larger one is.
OriginalStates exploreOriginal(const StgNet& original, uint64_t maxStates);

// The default limit of a state graph.
const uint64_t DefaultMaxStates = 1000000;

// The result of checking one reduced net.
struct CheckOutcome {
    bool safe = false;           // unfolded: safe, and every transition has an input place
    std::string unfoldProblem;   // the unfolder's reason when it failed
    bool unsafeWitnessed = false;           // when not safe: unsafeSequence is known
    std::vector<uint32_t> unsafeSequence;   // shortest, after which the firing the unfolder names overflows
    bool byStates = false;       // decided on the state graph; otherwise deadlocks on the prefix, starvation unknown
    uint32_t stateCount = 0;     // of the reduced graph, when byStates
    bool byBdds = false;         // with byStates: decided on BDDs of the graph
    double bddStates = 0;        // of the reduced graph, when byBdds
    std::string noStates;        // why not by the state graph
    bool deadlockFree = false;   // no deadlock that the original did not have
    NewDeadlock deadlock;
    std::vector<uint32_t> vanished;    // delayed transitions without an event in the prefix
    std::vector<Starvation> starved;   // delayed transitions that occur but can be starved
    bool passed() const { return safe && byStates && deadlockFree && vanished.empty() && starved.empty(); }
};

// Unfolds the reduced net and checks it against the original; delayed lists
// the reduced net's transitions that must still occur and never be starved.
// When the state graphs of both nets are within the limit, deadlocks and
// starvation are decided on them (shortest witnesses); above it on the BDDs of
// states.bdds, when given, with witnesses of the same length; otherwise, or
// when the BDDs outgrow their node limit, deadlocks are looked for on the
// prefix and starvation is left undecided, which does not pass. A prefix of more than maxEvents events (0: no limit) is not
// checked: the unfolder's reason says so.
CheckOutcome checkReducedNet(const StgNet& original, const OriginalStates& states, const StgNet& reduced,
                             const std::vector<uint32_t>& delayed, size_t maxEvents = 0);

// One line: "safe, no new deadlock, t occurs, never starved (state graph, N
// states)" ("BDDs" for "state graph" when they decided), the reasons it
// fails, or the unfolder's message when the reduced net could not be unfolded
// (followed by "after" and the unsafe sequence when it is known).
std::string describeOutcome(const StgNet& reduced, const std::vector<uint32_t>& delayed, const CheckOutcome& outcome);

#endif
