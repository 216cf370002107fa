#ifndef VEXIL_MODEL_NODE_H
#define VEXIL_MODEL_NODE_H

#include <cstdint>

// A numbered node of a net or prefix. The 1-based number is the node's identity
// in every order and bit set; arrays indexed by nodes use number - 1. Its
// container owns it and deletes it through this base.
class Node {
public:
    uint32_t number = 0;

    virtual ~Node() = default;
};

// The order of every node list: by number, ascending.
inline int compareByNumber(const Node* a, const Node* b) {
    return a->number > b->number ? 1 : (a->number < b->number ? -1 : 0);
}

#endif
