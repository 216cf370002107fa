#ifndef VEXIL_DRIVER_RUN_H
#define VEXIL_DRIVER_RUN_H

#include "driver/RunOptions.h"

// The whole program: command line, loading, search, printing, and the check
// that stdout took everything. Returns the exit status.
int runVexil(int argc, char** argv);

// main's last step: closes stdout and turns a failed close into an error.
// Returns the exit status.
int closeStandardOutput(int status);

// Loading, search and printing for options already read. Returns the exit status.
int runWithOptions(const RunOptions& options);

#endif
