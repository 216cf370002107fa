#ifndef VEXIL_MODEL_PREFIXWRITER_H
#define VEXIL_MODEL_PREFIXWRITER_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A prefix as plain data, field by field as the prefix file holds it.
// All indices are 1-based; 0 means no producer, or the initial configuration
// as a correspondent.
struct PrefixDescription {
    struct ConditionRecord {
        uint32_t place = 0;
        uint32_t producer = 0;
        std::vector<uint32_t> consumers;
    };
    std::vector<uint32_t> eventLabels;  // transition index of each event
    std::vector<ConditionRecord> conditions;
    std::vector<std::pair<uint32_t, uint32_t>> cutOffs;  // (event, correspondent)
    std::vector<std::string> places;
    std::vector<std::string> transitions;
};

// The file image: little-endian words, the names with L the longest of them,
// and the customary trailing 0 byte.
std::vector<unsigned char> encodePrefixFile(const PrefixDescription& prefix);

// Writes the file image; false when the file cannot be written.
bool writePrefixFile(const PrefixDescription& prefix, const char* path);

#endif
