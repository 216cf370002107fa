#ifndef VEXIL_SAT_XORTREEBUILDER_H
#define VEXIL_SAT_XORTREEBUILDER_H

#include <cstdint>

#include "util/GrowableArray.h"

// A node computes the parity of all elements on the path from the root to it.
struct XorTreeNode {
    GrowableArray<XorTreeNode*> children;  // owned
    GrowableArray<uint32_t> setIds;        // input sets whose parity this node computes
    GrowableArray<uint32_t> elements;      // element indices added at this node

    XorTreeNode() = default;
    XorTreeNode(const XorTreeNode&) = delete;
    XorTreeNode& operator=(const XorTreeNode&) = delete;
    ~XorTreeNode() { children.clearOwned(); }
};

typedef GrowableArray<uint32_t> ElementList;

// The ways of finding the pairs of sets that meet; each builds the same tree.
// Chosen takes the sparse one when few pairs meet, else the pair table when it
// fits; the others are for tests.
enum class XorTreePath { Chosen, Sparse, PairTable, Lookup };

// Greedy factoring of shared subsets: set k of the input has set id k; every set
// holds at least two distinct elements. The caller owns the returned root.
XorTreeNode* buildXorTree(const GrowableArray<ElementList*>& sets, XorTreePath path = XorTreePath::Chosen);
// The trees buildXorTree has built since the program started, on all threads;
// for tests.
uint64_t xorTreesBuilt();

struct XorTreeWeights {
    uint32_t nodes;         // root included
    uint32_t optimised;     // elements over all nodes
    uint32_t nonOptimised;  // sum of the input set sizes
};
XorTreeWeights measureXorTree(const XorTreeNode& root);

#endif
