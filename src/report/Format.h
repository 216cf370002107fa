#ifndef VEXIL_REPORT_FORMAT_H
#define VEXIL_REPORT_FORMAT_H

#include <cstdarg>
#include <string>

// printf-style formatting into a std::string, without any length limit.
void appendFormatted(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void assignFormatted(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void appendFormattedV(std::string& text, const char* format, va_list args);

#endif
