#ifndef VEXIL_DRIVER_RUN_H
#define VEXIL_DRIVER_RUN_H

// The whole program: command line, loading, search, printing. Returns the exit status.
int runVexil(int argc, char** argv);

#endif
