#ifndef VEXIL_DRIVER_RUNOPTIONS_H
#define VEXIL_DRIVER_RUNOPTIONS_H

#include <cstddef>
#include <vector>
#include "reduce/ReductionSearch.h"

// What one run does, as read from the command line.
struct RunOptions {
    const char* path = nullptr;  // the prefix file (or STG) to read
    unsigned jobs = 0;           // threads for the searches and the filter; 0: one per hardware thread
    bool quiet = false;          // no statistics lines on the error stream
    bool stg = false;            // the path is an STG whatever its name
    bool progress = false;       // a self-overwriting progress line, when stderr is a terminal
    size_t maxEvents = 0;        // for an STG, a larger prefix is an error; 0: no limit
    std::vector<const char*> delays;  // labels of the only transitions to search; empty: all
    bool signalsOnly = false;         // of those, only signal transitions are searched, no dummies
    Enumerator enumerator = Enumerator::Backtrack;  // --enumerator=sat, for comparisons; not in the usage
};

#endif
