/*
 * Checks command-line parsing driven by a table of options, the help text made from the same
 * table, and the strict reading of numbers. One small table serves both the parsing and the help
 * tests. Each parse is flattened into a single string, so one comparison covers the options, their
 * order, positions and values, the operands and the unknown argument.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/OptionTable.h"

namespace {

// These number the rows of Options, so both must keep the same order; the parse results show an
// option by this number.
enum { Help, Jobs, Name, Out, End };

const Option Options[] = {
    {"-h", "--help", nullptr, false, "print this text"},
    {"-j", "--jobs", "N", true, "threads;\nmore on a second line"},
    {nullptr, "--name", "NAME", true, "a name"},
    {"-o", nullptr, "FILE", false, nullptr},
    {nullptr, "--", nullptr, false, "end of the options"},
};

// The parse written out: "option@position=value" for each option, then the
// operands, then "?unknown".
std::string parsed(bool operandEndsOptions, std::vector<std::string> args) {
    // Parsing skips the program name at index 0, so positions count from 1.
    args.insert(args.begin(), "program");
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must not change or move from here on.
    for (std::string& a : args) argv.push_back(&a[0]);
    OptionTable table = {Options, sizeof Options / sizeof Options[0], operandEndsOptions};
    ParsedArguments p = parseArguments(table, static_cast<int>(argv.size()), argv.data());
    std::string text;
    // A null value prints nothing while an empty one prints a bare "=", which tells "-j" at the
    // end from "--jobs=".
    for (const GivenOption& o : p.options)
        text += std::to_string(o.option) + "@" + std::to_string(o.position) + (o.value ? "=" + std::string(o.value) : "") + " ";
    for (const char* operand : p.operands) text += std::string(operand) + " ";
    if (p.unknown) text += "?" + std::string(p.unknown);
    return text;
}

TEST(OptionTable, SplitsOptionsValuesAndOperands) {
    const struct {
        bool operandEnds;
        std::vector<std::string> args;
        const char* parse;
    } cases[] = {
        {false, {"-h", "a", "--help", "b"}, "0@1 0@3 a b "},
        {false, {"-j", "2", "--jobs", "-x", "a"}, "1@1=2 1@3=-x a "},
        {false, {"-j2", "--jobs=", "--name=n=1"}, "1@1=2 1@2= 2@3=n=1 "},
        {false, {"a", "-j"}, "1@2 a "},                    // the value missing at the end
        {false, {"-o", "f", "-of"}, "3@1=f ?-of"},          // no attached value: unknown
        {false, {"--help=1", "-h"}, "?--help=1"},           // a flag takes no value
        {false, {"-", "--", "-h", "--"}, "- -h -- "},       // "-" is an operand; after "--" all are
        {false, {"-x", "-h"}, "?-x"},                       // reading stops at an unknown option
        {false, {"--jobsx"}, "?--jobsx"},
        {true, {"-h", "a", "-x", "b"}, "0@1 a "},           // nothing after the first operand is read
        {true, {"--", "-h", "-x"}, "-h "},
        {true, {"--name", "a", "b"}, "2@1=a b "},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        EXPECT_EQ(parsed(c.operandEnds, c.args), c.parse) << shown;
    }
}

// A tab stop is eight columns, so the short "--" needs two tabs to reach column 24 where the
// longer names need one. The -o row has no help text and is left out.
TEST(OptionTable, HelpAlignsTheTextsAtTheThirdTabStop) {
    OptionTable table = {Options, sizeof Options / sizeof Options[0], false};
    EXPECT_EQ(optionHelp(table), "\t-h, --help\tprint this text\n"
                                 "\t-j N, --jobs N\tthreads;\n\t\t\tmore on a second line\n"
                                 "\t--name NAME\ta name\n"
                                 "\t--\t\tend of the options\n");
}

TEST(OptionTable, NumbersAreDigitsOnlyUpToTheMaximum) {
    const struct {
        const char* text;
        bool ok;
        unsigned long long value;
    } cases[] = {
        {"0", true, 0}, {"65535", true, 65535}, {"007", true, 7}, {"65536", false, 0}, {"", false, 0},
        {"+1", false, 0}, {" 1", false, 0}, {"-1", false, 0}, {"1x", false, 0}, {"99999999999999999999999", false, 0},
        {nullptr, false, 0},
    };
    for (const auto& c : cases) {
        // The starting value shows that a failed read leaves the caller's variable alone. The
        // 23-digit text exceeds 64 bits and must be refused, not wrapped into range.
        unsigned long long value = 12345;
        EXPECT_EQ(readNumber(c.text, 65535, value), c.ok) << (c.text ? c.text : "null");
        EXPECT_EQ(value, c.ok ? c.value : 12345) << (c.text ? c.text : "null");
    }
}

}  // namespace
