#ifndef VEXIL_SAT_XORWEIGHTMEMO_H
#define VEXIL_SAT_XORWEIGHTMEMO_H

#include "sat/XorTreeBuilder.h"

// The figures of the latest XOR trees by their input sets, shared by all
// threads. A tree depends on its input sets and their order only, and the
// searches of one run often register the very same sets (every search of some
// families, many of others), so a family seen before needs no second build.
// Holds a few families, at most MemoElements elements in all, the oldest
// leaving first.

const uint32_t MemoElements = 1u << 18;

// True, with out set, when a family equal to sets (the same sets in the same
// order) is held.
bool findXorWeights(const GrowableArray<ElementList*>& sets, XorTreeWeights& out);
void rememberXorWeights(const GrowableArray<ElementList*>& sets, const XorTreeWeights& weights);
// Forgets every family.
void clearXorWeights();

#endif
