#ifndef VEXIL_DRIVER_LOADINPUT_H
#define VEXIL_DRIVER_LOADINPUT_H

#include "driver/RunOptions.h"
#include "model/Prefix.h"

// The prefix of the run. A path ending in ".g" is an STG: it is unfolded
// in-process, with the unfolder's messages and size line on stderr, into the
// model the prefix reader makes of the written file. Any other path is a prefix
// file, read whole whatever maxEvents says. Null when the unfolding failed or "-" cannot be read (a directory, a
// closed standard input; ErrorLevel is then 2); the reader ends the process on bad input as for a file.
Prefix* loadInput(const RunOptions& options);

// The path is read as an STG: it ends in ".g", or --stg was given.
bool readsStg(const RunOptions& options);

#endif
