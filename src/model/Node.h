#ifndef VEXIL_MODEL_NODE_H
#define VEXIL_MODEL_NODE_H

#include <cstdint>

// A numbered node of a net or prefix. The 1-based number is the node's identity
// in every order and bit set; arrays indexed by nodes use number - 1.
class Node {
public:
    uint32_t number = 0;

    virtual ~Node() = default;
    virtual const char* name() const = 0;
    virtual uint32_t presetSize() const = 0;
    virtual uint32_t postsetSize() const = 0;
    virtual Node* presetAt(uint32_t i) const = 0;
    virtual Node* postsetAt(uint32_t i) const = 0;
    virtual void sortPreset() = 0;
    virtual void sortPostset() = 0;
};

// The order of every node list: by number, ascending.
inline int compareByNumber(const Node* a, const Node* b) {
    return a->number > b->number ? 1 : (a->number < b->number ? -1 : 0);
}

#endif
