/*
 * Serialises a PrefixDescription into one byte image in memory, which is then written to disk with
 * a single call. The fields follow exactly the order in which readPrefixStream consumes them, so
 * neither side can change alone.
 */
#include "model/PrefixWriter.h"

#include <cstdio>

namespace {

void putWord(std::vector<unsigned char>& out, uint32_t w) {
    // Low byte first whatever the host's byte order: 0x0102 goes out as 02 01 00 00.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<unsigned char>(w >> shift));
}

void putName(std::vector<unsigned char>& out, const std::string& name) {
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
}

}  // namespace

std::vector<unsigned char> encodePrefixFile(const PrefixDescription& prefix) {
    std::vector<unsigned char> out;
    putWord(out, static_cast<uint32_t>(prefix.conditions.size()));
    putWord(out, static_cast<uint32_t>(prefix.eventLabels.size()));
    for (uint32_t label : prefix.eventLabels) putWord(out, label);
    for (const auto& c : prefix.conditions) {
        putWord(out, c.place);
        putWord(out, c.producer);
        for (uint32_t e : c.consumers) putWord(out, e);
        // Ends the consumer list, which carries no count; a consumer of 0 would end it early.
        putWord(out, 0);
    }
    for (const auto& pair : prefix.cutOffs) {
        putWord(out, pair.first);
        putWord(out, pair.second);
    }
    putWord(out, 0);
    putWord(out, 0);  // empty skipped section
    // The reader rejects a name longer than this word, so places and transitions both count
    // towards it.
    size_t longest = 0;
    for (const auto& n : prefix.places) longest = n.size() > longest ? n.size() : longest;
    for (const auto& n : prefix.transitions) longest = n.size() > longest ? n.size() : longest;
    putWord(out, static_cast<uint32_t>(prefix.places.size()));
    putWord(out, static_cast<uint32_t>(prefix.transitions.size()));
    putWord(out, static_cast<uint32_t>(longest));
    for (const auto& n : prefix.places) putName(out, n);
    out.push_back(0);  // separator
    for (const auto& n : prefix.transitions) putName(out, n);
    out.push_back(0);
    return out;
}

bool writePrefixFile(const PrefixDescription& prefix, const char* path) {
    std::vector<unsigned char> image = encodePrefixFile(prefix);
    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    bool ok = std::fwrite(image.data(), 1, image.size(), file) == image.size();
    // fclose stands first so that it runs even after a short write; a failure while closing also
    // gives false.
    return std::fclose(file) == 0 && ok;
}
