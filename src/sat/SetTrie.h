#ifndef VEXIL_SAT_SETTRIE_H
#define VEXIL_SAT_SETTRIE_H

#include <cstdint>
#include <cstdlib>

#include "util/GrowableArray.h"

// Sets of positions, each under an id, in a trie of their ascending members:
// the stored subsets of a given set are found by walking only the paths that
// stay inside it, whatever the number of stored sets.
class SetTrie {
public:
    SetTrie();

    // positions: ascending, distinct; id: not stored yet.
    void insert(const GrowableArray<uint32_t>& positions, uint32_t id);
    // Removes the set stored under id.
    void erase(uint32_t id);
    // Appends the ids of the stored sets whose members all have inSet[p] != 0.
    void collectSubsets(const GrowableArray<uint8_t>& inSet, GrowableArray<uint32_t>& ids);

private:
    static constexpr uint32_t None = 0xFFFFFFFFu;
    struct Node {
        uint32_t position;
        uint32_t parent;
        uint32_t firstChild;
        uint32_t nextSibling;
        uint32_t id;  // of the set that ends here, or None
    };
    GrowableArray<Node> nodes;      // node 0 is the root; erased nodes go to the free list
    GrowableArray<uint32_t> free;   // indices of erased nodes
    GrowableArray<uint32_t> endOf;  // per id: its node, or None
    GrowableArray<uint32_t> stack;  // scratch of collectSubsets

    uint32_t child(uint32_t parent, uint32_t position);
};

#endif
