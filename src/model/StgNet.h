#ifndef VEXIL_MODEL_STGNET_H
#define VEXIL_MODEL_STGNET_H

#include <cstdint>
#include <string>
#include <vector>

// A safe STG as the unfolder sees it. Indices are 0-based; every place list is
// sorted ascending and free of duplicates.
struct StgNet {
    std::vector<std::string> places;       // explicit places, then implicit ones named "<t1,t2>"
    std::vector<std::string> transitions;  // labels with their type prefix, such as "i.req+/1"
    std::vector<std::vector<uint32_t>> preset;   // per transition
    std::vector<std::vector<uint32_t>> postset;  // per transition
    std::vector<uint32_t> initialMarking;        // the marked places
    bool hasToggles = false;  // read from toggles: the .g text does not name every transition
};

#endif
