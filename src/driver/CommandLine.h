#ifndef VEXIL_DRIVER_COMMANDLINE_H
#define VEXIL_DRIVER_COMMANDLINE_H

#include <string>

#include "driver/RunOptions.h"

// What the command line asks for. Usage: no argument at all, the legacy
// usage text on stdout with status 2. Invalid: a usage error, already
// reported on stderr.
struct Command {
    enum Action { Run, Help, Version, Usage, Invalid } action = Run;
    RunOptions options;
};

// An argument that starts with '-' is an option until "--"; the first other
// argument is the path, and nothing after it is read.
Command parseCommandLine(int argc, char** argv);

// The legacy text printed without arguments, and the full one of --help.
extern const char* const UsageText;
std::string helpText();

#endif
