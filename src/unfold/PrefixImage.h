#ifndef VEXIL_UNFOLD_PREFIXIMAGE_H
#define VEXIL_UNFOLD_PREFIXIMAGE_H

#include "unfold/StgNet.h"
#include "unfold/Unfolder.h"
#include "model/PrefixWriter.h"

// The prefix file's fields for an unfolding of the net: 1-based indices,
// cut-offs in event order, places and transitions by name.
PrefixDescription describePrefix(const StgNet& net, const Unfolding& prefix);

#endif
