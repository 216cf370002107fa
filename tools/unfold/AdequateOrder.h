#ifndef VEXIL_UNFOLD_ADEQUATEORDER_H
#define VEXIL_UNFOLD_ADEQUATEORDER_H

#include <cstddef>
#include <cstdint>
#include <vector>

// What the total adequate order of Esparza, Roemer and Vogler looks at in a
// configuration. Transitions are ordered by index.
struct ConfigurationKey {
    uint32_t size = 0;
    std::vector<uint32_t> parikh;  // the transitions of the events, ascending: the Parikh vector
    std::vector<uint64_t> foata;   // (level << 32 | transition) per event, ascending: the Foata normal form
};

// Parikh vectors given as ascending transition lists, compared
// lexicographically as vectors of counts: the first transition whose counts
// differ decides, and the smaller count comes first.
int compareParikh(const uint32_t* a, size_t aSize, const uint32_t* b, size_t bSize);

// The order: size, then Parikh vector, then the Parikh vectors of the Foata
// levels, level by level. Total on the configurations of a safe net's unfolding.
int compareConfigurations(const ConfigurationKey& a, const ConfigurationKey& b);

#endif
