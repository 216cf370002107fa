/*
 * Checks the option table code by running one small table through parsing, help output, number
 * reading and the row check. The parse tests go through parsed, which flattens a result into one
 * string, so a single comparison covers ids, positions, values, numbers, operands and the unknown
 * argument. The row check is exercised both at compile time, where a mismatch stops the build, and
 * at run time.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "util/OptionTable.h"

namespace {

// Each enumerator is the index of its row in Options, and OptionCount, being last, is the number
// of rows.
enum { Help, Jobs, Name, Out, End, OptionCount };

// Both ends belong to the range: -j0 and -j64 give a number, while 65 is kept as text only.
constexpr NumberRange Threads = {0, 64};

// Jobs and Out both take a value but differ in the fifth field: -j2 and --jobs= are accepted, -of
// is unknown.
constexpr Option Options[] = {
    {Help, "-h", "--help", nullptr, false, NoNumber, "print this text"},
    {Jobs, "-j", "--jobs", "N", true, Threads, "threads;\nmore on a second line"},
    {Name, nullptr, "--name", "NAME", true, NoNumber, "a name"},
    {Out, "-o", nullptr, "FILE", false, NoNumber, nullptr},
    {End, nullptr, "--", nullptr, false, NoNumber, "end of the options"},
};
static_assert(rowsMatchIds(Options, sizeof Options / sizeof Options[0], OptionCount), "in order");

// The parse written out: "option@position=value" for each option, then the
// operands, then "?unknown".
std::string parsed(bool operandEndsOptions, std::vector<std::string> args) {
    // Fills argv[0], so the first real argument has position 1.
    args.insert(args.begin(), "program");
    std::vector<char*> argv;
    // The pointers refer to the strings in args, so they are taken only after the insert, which
    // may move them.
    for (std::string& a : args) argv.push_back(&a[0]);
    OptionTable table = {Options, sizeof Options / sizeof Options[0], operandEndsOptions};
    ParsedArguments p = parseArguments(table, static_cast<int>(argv.size()), argv.data());
    std::string text;
    // A null value prints nothing, an empty one a bare "=": --jobs= as the second argument gives
    // "1@2= ".
    for (const GivenOption& o : p.options)
        text += std::to_string(o.option) + "@" + std::to_string(o.position) + (o.value ? "=" + std::string(o.value) : "") +
                (o.numberRead ? "#" + std::to_string(o.number) : "") + " ";
    for (const char* operand : p.operands) text += std::string(operand) + " ";
    if (p.unknown) text += "?" + std::string(p.unknown);
    return text;
}

// A separate value is taken even if it looks like an option: --jobs -x yields the value -x and no
// number.
TEST(OptionTable, SplitsOptionsValuesAndOperands) {
    const struct {
        bool operandEnds;
        std::vector<std::string> args;
        const char* parse;
    } cases[] = {
        {false, {"-h", "a", "--help", "b"}, "0@1 0@3 a b "},
        {false, {"-j", "2", "--jobs", "-x", "a"}, "1@1=2#2 1@3=-x a "},
        {false, {"-j2", "--jobs=", "--name=n=1"}, "1@1=2#2 1@2= 2@3=n=1 "},
        {false, {"-j64", "-j", "65", "-j0", "--name", "7"}, "1@1=64#64 1@2=65 1@4=0#0 2@5=7 "},  // the row's range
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

// With tab stops every 8 columns the texts start at column 24: "--" ends at column 10 and needs
// two tabs, "-j N, --jobs N" ends at 22 and needs one. The -o row has no text and is left out.
TEST(OptionTable, HelpAlignsTheTextsAtTheThirdTabStop) {
    OptionTable table = {Options, sizeof Options / sizeof Options[0], false};
    EXPECT_EQ(optionHelp(table), "\t-h, --help\tprint this text\n"
                                 "\t-j N, --jobs N\tthreads;\n\t\t\tmore on a second line\n"
                                 "\t--name NAME\ta name\n"
                                 "\t--\t\tend of the options\n");
}

TEST(OptionTable, NumbersAreDigitsOnlyWithinTheRange) {
    const NumberRange Range = {3, 65535};
    const struct {
        const char* text;
        bool ok;
        unsigned long long value;
    } cases[] = {
        {"3", true, 3}, {"65535", true, 65535}, {"007", true, 7}, {"2", false, 0}, {"0", false, 0},
        {"65536", false, 0}, {"", false, 0}, {"+5", false, 0}, {" 5", false, 0}, {"5 ", false, 0}, {"-5", false, 0},
        {"5x", false, 0}, {"0x10", false, 0}, {"1e3", false, 0}, {"99999999999999999999999", false, 0},
        {"18446744073709551616", false, 0}, {nullptr, false, 0},
    };
    for (const auto& c : cases) {
        // A value no case expects, so the second check shows that a failed read leaves the output
        // untouched.
        unsigned long long value = 12345;
        EXPECT_EQ(readNumber(c.text, Range, value), c.ok) << (c.text ? c.text : "null");
        EXPECT_EQ(value, c.ok ? c.value : 12345) << (c.text ? c.text : "null");
    }
    unsigned long long value = 0;
    // The largest 64-bit value still reads; one more, in the cases above, must fail instead of
    // wrapping to 0.
    EXPECT_TRUE(readNumber("18446744073709551615", {1, ULLONG_MAX}, value));
    EXPECT_EQ(value, ULLONG_MAX);
    // NoNumber admits no number, not even 0.
    EXPECT_FALSE(readNumber("0", NoNumber, value));
    EXPECT_EQ(numberProblem("-j2x", "threads", Threads), "option -j2x needs a number of threads from 0 to 64");
}

// Two rows swapped, or an enumerator without its row, is caught by the check
// each program states beside its table.
constexpr Option Swapped[] = {
    {Help, "-h", "--help", nullptr, false, NoNumber, "print this text"},
    {Name, nullptr, "--name", "NAME", true, NoNumber, "a name"},
    {Jobs, "-j", "--jobs", "N", true, Threads, "threads"},
    {Out, "-o", nullptr, "FILE", false, NoNumber, nullptr},
    {End, nullptr, "--", nullptr, false, NoNumber, "end of the options"},
};
static_assert(!rowsMatchIds(Swapped, sizeof Swapped / sizeof Swapped[0], OptionCount), "swapped rows");
static_assert(!rowsMatchIds(Options, OptionCount - 1, OptionCount), "a missing row");
static_assert(!rowsMatchIds(Options, OptionCount, OptionCount + 1), "an enumerator without a row");

TEST(OptionTable, RowsOutOfOrderFailTheCheck) {
    EXPECT_TRUE(rowsMatchIds(Options, OptionCount, OptionCount));
    EXPECT_FALSE(rowsMatchIds(Swapped, OptionCount, OptionCount));
    // The row count is right here, so only the id -1 at index 0 can fail the check.
    const Option negative[] = {{-1, "-h", nullptr, nullptr, false, NoNumber, nullptr}};
    EXPECT_FALSE(rowsMatchIds(negative, 1, 1));
}

}  // namespace
