#ifndef VEXIL_APPLY_PREFIXMODEL_H
#define VEXIL_APPLY_PREFIXMODEL_H

#include "model/Prefix.h"
#include "model/PrefixWriter.h"

// The prefix model of an unfolding, with its net attached, as loadPrefix
// builds it from a file (labels not interpreted). The caller deletes the net,
// then the prefix.
Prefix* prefixModelOf(const PrefixDescription& description);

#endif
