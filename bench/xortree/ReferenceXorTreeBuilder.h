#ifndef VEXIL_BENCH_REFERENCEXORTREEBUILDER_H
#define VEXIL_BENCH_REFERENCEXORTREEBUILDER_H

#include "sat/XorSetTree.h"

// The same trees as buildXorTree, by the earlier construction.
XorTreeNode* buildXorTreeReference(const GrowableArray<ElementList*>& sets);

#endif
