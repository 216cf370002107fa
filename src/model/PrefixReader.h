#ifndef VEXIL_MODEL_PREFIXREADER_H
#define VEXIL_MODEL_PREFIXREADER_H

#include <cstdio>

#include "model/Prefix.h"

// Fills the empty prefix from the prefix file at path and attaches a new net,
// with arcs and initial marking rebuilt from the prefix. Returns only on
// success: an unreadable or malformed file ends the process with status 2.
void readPrefixFile(Prefix& prefix, const char* path);

// The same from an open stream, read no further than the last transition name;
// name stands for the input in messages. The stream stays open.
void readPrefixStream(Prefix& prefix, FILE* in, const char* name);

#endif
