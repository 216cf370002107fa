#ifndef VEXIL_UTIL_STANDARDINPUT_H
#define VEXIL_UTIL_STANDARDINPUT_H

#include <string>

// The standard input as the path "-". A process started with descriptor 0
// closed would give that number to the next file it opens, and "-" would then
// read that file: holdClosedStandardInput, called first in main, fills the
// slot with /dev/null and remembers that the standard input was closed.
void holdClosedStandardInput();

// False with the reason ("it is a directory", "the standard input is
// closed") when "-" cannot be read as a file's bytes.
bool standardInputReadable(std::string& reason);

#endif
