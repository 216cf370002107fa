#ifndef VEXIL_UNFOLD_ADEQUATEORDER_H
#define VEXIL_UNFOLD_ADEQUATEORDER_H

#include <cstddef>
#include <cstdint>
#include <vector>

// One entry of a Parikh vector.
struct TransitionCount {
    uint32_t transition;
    uint32_t count;  // > 0
};

// A Parikh vector: the transitions that occur, ascending, with their counts.
typedef std::vector<TransitionCount> ParikhVector;

// Parikh vectors in the lexicographic order of their counts, transitions
// ordered by index: the first transition whose counts differ decides, and the
// smaller count comes first.
int compareParikh(const ParikhVector& a, const ParikhVector& b);

// What the total adequate order of Esparza, Roemer and Vogler looks at in a
// configuration: its size, then its Parikh vector, then the Parikh vectors of
// its Foata levels, level by level. The levels are only needed when the rest
// is equal, so they are filled in on demand.
struct ConfigurationKey {
    uint32_t size = 0;
    ParikhVector parikh;
    std::vector<ParikhVector> foata;  // empty until filled in
};

// Size and Parikh vector only; 0 means the Foata levels must decide.
int compareSizeAndParikh(const ConfigurationKey& a, const ConfigurationKey& b);
int compareFoata(const ConfigurationKey& a, const ConfigurationKey& b);

#endif
