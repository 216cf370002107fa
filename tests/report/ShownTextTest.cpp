/*
 * Checks two helpers that prepare text for display, one by a table of strings and one at the
 * length limit. firstControlCharacter gives the code of the first control character or -1, and
 * shownText cuts text longer than MaxShownBytes and marks the cut with three dots.
 */
#include <gtest/gtest.h>

#include "report/ShownText.h"

namespace {

TEST(ShownText, ControlCharactersWithAndWithoutSpaces) {
    using namespace std::string_literals;
    // In "a\tb\x07" the strict search stops at the tab, 0x09, while the spaced one passes over it
    // and reports 0x07. The s suffix keeps the null inside "a\0b", where a plain literal would
    // end.
    const struct {
        std::string text;
        int strict, spaced;  // without and with the space characters as separators
    } cases[] = {
        {"O.a+ --> O.b-", -1, -1},
        {"", -1, -1},
        {"caf\xc3\xa9 \xff", -1, -1},
        {"a\tb\r\n", 0x09, -1},
        {"a\vb\fc", 0x0b, -1},
        {"a\x1b[31m", 0x1b, 0x1b},
        {"a\tb\x07", 0x09, 0x07},
        {"a\0b"s, 0x00, 0x00},
        {"x\x7f", 0x7f, 0x7f},
        {"\x1f", 0x1f, 0x1f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(firstControlCharacter(c.text, false), c.strict) << c.text;
        EXPECT_EQ(firstControlCharacter(c.text, true), c.spaced) << c.text;
    }
}

TEST(ShownText, LongTextIsCutAtACharacter) {
    const std::string fits(MaxShownBytes, 'x');
    EXPECT_EQ(shownText(fits), fits);
    EXPECT_EQ(shownText(fits + "y"), fits + "...");
    // A two-byte character across the limit is left out whole.
    std::string accented = std::string(MaxShownBytes - 1, 'x') + "\xc3\xa9" + "tail";
    EXPECT_EQ(shownText(accented), std::string(MaxShownBytes - 1, 'x') + "...");
    // The character starts two bytes before the limit, so just its last byte lies beyond, yet all
    // three must go.
    std::string threeBytes = std::string(MaxShownBytes - 2, 'x') + "\xe2\x82\xac" + "tail";
    EXPECT_EQ(shownText(threeBytes), std::string(MaxShownBytes - 2, 'x') + "...");
}

}  // namespace
