#ifndef VEXIL_REPORT_SHOWNTEXT_H
#define VEXIL_REPORT_SHOWNTEXT_H

#include <cstddef>
#include <string>

// Text from the input as a message may show it. Names are printable text: a
// control character would reach the terminal raw, so it is refused before
// anything quotes it.

// The longest stretch of input text a message quotes.
const size_t MaxShownBytes = 160;

// The first control character of text (below 0x20, or 0x7f), or -1 when there
// is none; with spacesSeparate, tab, line feed, vertical tab, form feed and
// carriage return are separators and not counted.
int firstControlCharacter(const std::string& text, bool spacesSeparate);

// text, or its first MaxShownBytes bytes and "..." when it is longer; a
// multi-byte UTF-8 character is never cut.
std::string shownText(const std::string& text);

#endif
