#ifndef VEXIL_APPLY_STATEGRAPH_H
#define VEXIL_APPLY_STATEGRAPH_H

#include <cstdint>
#include <vector>

#include "model/StgNet.h"

// A reachable state graph. States are numbered in breadth-first order from
// the initial state 0, so following the parents gives a shortest firing
// sequence, and a state's number never falls below its parent's.
struct StateGraph {
    std::vector<uint32_t> firstEdge{0};    // state s owns the edges [firstEdge[s], firstEdge[s + 1])
    std::vector<uint32_t> edgeTransition;  // per edge: the transition fired
    std::vector<uint32_t> edgeTarget;      // per edge: the state it leads to
    std::vector<uint32_t> parent;          // per state: the state it was first reached from (state 0: itself)
    std::vector<uint32_t> parentTransition;
    uint32_t stateCount() const { return static_cast<uint32_t>(firstEdge.size() - 1); }
    bool isDead(uint32_t s) const { return firstEdge[s] == firstEdge[s + 1]; }
};

enum class Exploration { Complete, TooLarge, Unsafe };

// The state graph of a net: per state its marking, a bit vector of `width`
// words.
struct NetStates {
    StateGraph graph;
    uint32_t width = 0;
    std::vector<uint64_t> markings;
    bool marked(uint32_t s, uint32_t place) const {
        return markings[size_t(s) * width + place / 64] >> (place % 64) & 1;
    }
};

// Explores the net breadth first. Stops with TooLarge as soon as there would
// be more than maxStates states, or once the graph and its table take more
// than maxBytes (then *byMemory is set), with Unsafe at a firing that puts a
// second token into a place.
Exploration exploreNet(const StgNet& net, uint64_t maxStates, NetStates& states, uint64_t maxBytes = UINT64_MAX,
                       bool* byMemory = nullptr);

// The state graph of a reduced net: the original with places added, every
// place and transition of the original kept, with its name and its arcs.
// Adding places only removes behaviour, so each state is a pair of a state of
// the original and the tokens of the added places, and the edges of a state
// are those of its original state that the added places allow. Transitions
// are numbered as in the reduced net.
struct ReducedStates {
    StateGraph graph;
    std::vector<uint32_t> original;     // per state: its state in the original's graph
    std::vector<uint32_t> addedPlaces;  // places of the reduced net that the original does not have, ascending
    std::vector<uint32_t> originalTransition;  // per transition of the reduced net: its number in the original
    uint32_t width = 0;                 // words of token bits per state, bit i for addedPlaces[i]
    std::vector<uint64_t> tokens;
    bool marked(uint32_t r, uint32_t added) const {
        return tokens[size_t(r) * width + added / 64] >> (added % 64) & 1;
    }
};

// Derives the reduced graph from a complete graph of the original; TooLarge
// and Unsafe as for exploreNet (Unsafe: an added place overflows).
Exploration exploreReduced(const StgNet& original, const NetStates& originalStates, const StgNet& reduced,
                           uint64_t maxStates, ReducedStates& states);

#endif
