#ifndef VEXIL_UTIL_ATOMICFILE_H
#define VEXIL_UTIL_ATOMICFILE_H

#include <cstddef>

// Writes the bytes to a new file next to path and renames it over path, so a
// reader sees either the old file or the whole new one, never a part; a path that is not a regular file (/dev/null, a pipe) is
// written in place. False
// when anything fails; nothing is then left behind and path is untouched.
bool writeFileAtomically(const char* path, const void* bytes, size_t size);

#endif
