/*
 * Stores each set as a path of ascending positions from the root, so sets with a common prefix
 * share nodes. insert records the end of the path in endOf, which lets erase start there and
 * climb, without the positions. Nodes that erase unlinks are reused by child before the array
 * grows.
 */
#include "sat/SetTrie.h"

#include <cassert>

SetTrie::SetTrie() { nodes.append(Node{None, None, None, None, None}); }

// The child of parent for position, made when missing.
uint32_t SetTrie::child(uint32_t parent, uint32_t position) {
    for (uint32_t c = nodes[parent].firstChild; c != None; c = nodes[c].nextSibling)
        if (nodes[c].position == position) return c;
    Node node{position, parent, None, nodes[parent].firstChild, None};
    uint32_t c;
    if (free.count > 0) {
        c = free.pop();
        nodes[c] = node;
    } else {
        c = nodes.count;
        nodes.append(node);
    }
    nodes[parent].firstChild = c;
    return c;
}

void SetTrie::insert(const GrowableArray<uint32_t>& positions, uint32_t id) {
    uint32_t at = 0;
    for (uint32_t i = 0; i < positions.count; i++) {
        assert(i == 0 || positions[i - 1] < positions[i]);
        at = child(at, positions[i]);
    }
    // A node has room for one id, so the same set must not be stored twice.
    assert(nodes[at].id == None);
    nodes[at].id = id;
    while (endOf.count <= id) endOf.append(None);
    endOf[id] = at;
}

// Nodes left without a set and without children are unlinked.
void SetTrie::erase(uint32_t id) {
    assert(id < endOf.count && endOf[id] != None);
    uint32_t at = endOf[id];
    endOf[id] = None;
    nodes[at].id = None;
    // Climbing stops at the root, at the end of another set or at a node with children left: with
    // {1,3} and {1,5} stored, erasing {1,3} frees the node of 3 and keeps that of 1.
    while (at != 0 && nodes[at].id == None && nodes[at].firstChild == None) {
        uint32_t parent = nodes[at].parent;
        uint32_t* link = &nodes[parent].firstChild;
        while (*link != at) link = &nodes[*link].nextSibling;
        *link = nodes[at].nextSibling;
        free.append(at);
        at = parent;
    }
}

void SetTrie::collectSubsets(const GrowableArray<uint8_t>& inSet, GrowableArray<uint32_t>& ids) {
    stack.clear();
    stack.append(0);
    while (stack.count > 0) {
        uint32_t at = stack.pop();
        // An empty stored set ends at the root, so it is reported for every query.
        if (nodes[at].id != None) ids.append(nodes[at].id);
        for (uint32_t c = nodes[at].firstChild; c != None; c = nodes[c].nextSibling)
            if (inSet[nodes[c].position]) stack.append(c);
    }
}
