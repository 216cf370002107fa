#include "report/Format.h"

#include <cstdio>

// The text is formatted straight into the string's own room, so that running
// out of memory is what the string's allocation does.
void appendFormattedV(std::string& text, const char* format, va_list args) {
    va_list measure;
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0) return;
    size_t at = text.size();
    text.resize(at + static_cast<size_t>(length) + 1);  // room for vsnprintf's terminating NUL
    std::vsnprintf(&text[at], static_cast<size_t>(length) + 1, format, args);
    text.resize(at + static_cast<size_t>(length));
}

void appendFormatted(std::string& text, const char* format, ...) {
    va_list args;
    va_start(args, format);
    appendFormattedV(text, format, args);
    va_end(args);
}

void assignFormatted(std::string& text, const char* format, ...) {
    text.clear();
    va_list args;
    va_start(args, format);
    appendFormattedV(text, format, args);
    va_end(args);
}
