/*
 * Scans input text for control bytes and shortens long text for messages, byte by byte.
 */
#include "report/ShownText.h"

#include <cstring>

int firstControlCharacter(const std::string& text, bool spacesSeparate) {
    for (unsigned char c : text) {
        if (c >= 0x20 && c != 0x7f) continue;
        // strchr also matches the terminating NUL, so a zero byte is excluded first.
        if (spacesSeparate && c != 0 && std::strchr("\t\n\v\f\r", c)) continue;
        return c;
    }
    return -1;
}

std::string shownText(const std::string& text) {
    if (text.size() <= MaxShownBytes) return text;
    size_t end = MaxShownBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) end--;  // a continuation byte
    return text.substr(0, end) + "...";
}
