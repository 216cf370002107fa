#ifndef VEXIL_UTIL_MEMORY_H
#define VEXIL_UTIL_MEMORY_H

#include <cstddef>

// realloc that never returns null: a failure ends the run with "memory overflow".
// A size of 0 frees the block and returns null.
void* reallocOrDie(void* block, size_t bytes);

#endif
