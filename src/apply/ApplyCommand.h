#ifndef VEXIL_APPLY_APPLYCOMMAND_H
#define VEXIL_APPLY_APPLYCOMMAND_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "apply/ReducedCheck.h"
#include "apply/SymbolicEffects.h"

// What vexil-apply's command line asks for.
struct ApplyOptions {
    const char* path = nullptr;  // the STG
    std::vector<std::string> reductions;
    const char* from = nullptr;
    const char* output = nullptr;
    const char* dot = nullptr;
    const char* png = nullptr;
    const char* prefix = nullptr;  // --net: the prefix file whose net is written
    bool check = false;
    size_t maxEvents = 0;  // of the prefixes --check unfolds; 0: no limit
    bool effects = false;
    const char* format = "table";
    uint32_t pairs = 0;  // top rows whose pairs are checked; 0: none
    bool pairsGiven = false;
    unsigned jobs = 0;
    const char* sort = nullptr;
    bool stable = false;         // count only the states in which no dummy is enabled
    const char* plot = nullptr;  // the picture of the rows, .png or .svg
    bool together = false;  // --effects: a row of all the reductions together, and the figures of compatible pairs
    bool explain = false;   // --effects: the firing sequences behind each code in conflict
    bool progress = false;  // a progress line while the rows are computed, when stderr is a terminal
    uint64_t maxStates = DefaultMaxStates;
    uint32_t maxNodes = DefaultMaxNodes;  // of the BDDs of --check and --effects above maxStates
    const char* goal = nullptr;           // --goal: "conflicts" or "states"
    uint32_t beam = 32;                   // of --goal: sets kept after each step
    bool beamGiven = false;
    uint32_t maxReductions = 4;           // of --goal: the most reductions applied together
};

// Usage: no argument at all (usage text on stdout, status 2). Options are
// read in order: Help and Version end the reading wherever they stand, so
// nothing after them is read, and an earlier bad option is still an error.
// Invalid: problem holds the usage error.
struct ApplyCommand {
    enum Action { Run, Help, Version, Usage, Invalid } action = Run;
    ApplyOptions options;
    std::string problem;
};

// Options may stand anywhere until "--"; the first other argument is the STG,
// the later ones are reductions.
ApplyCommand parseApplyCommand(int argc, char** argv);

extern const char* const ApplyUsageText;

#endif
