#include "report/Format.h"

#include <cstdio>
#include <cstdlib>

#include "report/Messages.h"

void appendFormattedV(std::string& text, const char* format, va_list args) {
    va_list measure;
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0) return;
    char* buffer = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
    if (!buffer) onMemoryExhausted();
    std::vsnprintf(buffer, static_cast<size_t>(length) + 1, format, args);
    text.append(buffer, static_cast<size_t>(length));
    std::free(buffer);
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
