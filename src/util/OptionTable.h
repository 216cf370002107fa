#ifndef VEXIL_UTIL_OPTIONTABLE_H
#define VEXIL_UTIL_OPTIONTABLE_H

#include <cstddef>
#include <string>
#include <vector>

// The values a numeric option accepts, both ends included.
struct NumberRange {
    unsigned long long min, max;
};

// The range of an option whose value is no number.
constexpr NumberRange NoNumber = {1, 0};

// One option of a program's command line. An option with an argument takes
// the next argument as its value, whatever it is.
struct Option {
    int id;                 // the program's enumerator for it: row k carries id k
    const char* shortName;  // "-j", or null
    const char* longName;   // "--jobs", or null; "--" ends the options
    const char* argument;   // the value's name in the help ("N"), or null for a flag
    bool attached;          // the value may also stand in the same argument: -jN, --jobs=N
    NumberRange range;      // a numeric option's values, or NoNumber
    const char* help;       // its lines in the help, apart by '\n'; null: not listed
};

// True when the table has count rows and row k carries id k: each program
// states it in a static_assert beside its table, so that rows moved or
// enumerators reordered fail to compile.
constexpr bool rowsMatchIds(const Option* options, size_t rows, size_t count) {
    if (rows != count) return false;
    for (size_t k = 0; k < rows; k++)
        if (options[k].id < 0 || static_cast<size_t>(options[k].id) != k) return false;
    return true;
}

// A program's options, in the order of its help.
struct OptionTable {
    const Option* options;
    size_t count;
    bool operandEndsOptions;  // the first operand ends the options, and what follows it is not read
};

// An option as the command line gives it.
struct GivenOption {
    size_t option;      // its index in the table, which is its id
    int position;       // its index in argv
    const char* value;  // null for a flag, or when the value is missing at the end
    bool numberRead = false;        // a numeric option's value is a number in its range
    unsigned long long number = 0;  // then that number
};

// The command line split by a table. Reading stops at the first unknown
// option, so every option before it is known.
struct ParsedArguments {
    std::vector<GivenOption> options;  // in command-line order
    std::vector<const char*> operands;
    const char* unknown = nullptr;     // the first argument that starts with '-' and is no option
};

// An argument that starts with '-' is an option, except "-" alone, until
// the table's "--".
ParsedArguments parseArguments(const OptionTable& table, int argc, char** argv);

// A decimal number within range, digits only (no sign, no space); false for null.
// Every numeric option of the three programs is read by it.
bool readNumber(const char* text, NumberRange range, unsigned long long& value);

// The usage error of a numeric option whose value is no number in its range:
// "option ARG needs a number of WHAT from MIN to MAX", ARG as given.
std::string numberProblem(const char* arg, const char* what, NumberRange range);

// The help's lines of the listed options: a tab, the forms ("-j N, --jobs N"),
// tabs up to the third tab stop, the help text; its later lines start at that stop.
std::string optionHelp(const OptionTable& table);

#endif
