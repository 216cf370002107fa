#ifndef VEXIL_MODEL_PREFIXREADER_H
#define VEXIL_MODEL_PREFIXREADER_H

#include <cstdio>

#include "model/Prefix.h"
#include "model/PrefixWriter.h"

// Fills the empty prefix from the prefix file at path and attaches a new net,
// with arcs and initial marking rebuilt from the prefix. Returns only on
// success: an unreadable or malformed file ends the process with status 2.
void readPrefixFile(Prefix& prefix, const char* path);

// The same from an open stream, read no further than the last transition name;
// name stands for the input in messages. The stream stays open.
void readPrefixStream(Prefix& prefix, FILE* in, const char* name);

// A new prefix with its net, the model the reader makes of the description's
// file (labels not interpreted). The description must be well formed, as the
// unfolder writes it; it is emptied on the way. The caller deletes the net,
// then the prefix.
Prefix* buildPrefix(PrefixDescription&& description);

#endif
