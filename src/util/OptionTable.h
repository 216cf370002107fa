#ifndef VEXIL_UTIL_OPTIONTABLE_H
#define VEXIL_UTIL_OPTIONTABLE_H

#include <cstddef>
#include <string>
#include <vector>

// One option of a program's command line. An option with an argument takes
// the next argument as its value, whatever it is.
struct Option {
    const char* shortName;  // "-j", or null
    const char* longName;   // "--jobs", or null; "--" ends the options
    const char* argument;   // the value's name in the help ("N"), or null for a flag
    bool attached;          // the value may also stand in the same argument: -jN, --jobs=N
    const char* help;       // its lines in the help, apart by '\n'; null: not listed
};

// A program's options, in the order of its help.
struct OptionTable {
    const Option* options;
    size_t count;
    bool operandEndsOptions;  // the first operand ends the options, and what follows it is not read
};

// An option as the command line gives it.
struct GivenOption {
    size_t option;      // its index in the table
    int position;       // its index in argv
    const char* value;  // null for a flag, or when the value is missing at the end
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

// A decimal number of at most max, digits only; false for null.
bool readNumber(const char* text, unsigned long long max, unsigned long long& value);

// The help's lines of the listed options: a tab, the forms ("-j N, --jobs N"),
// tabs up to the third tab stop, the help text; its later lines start at that stop.
std::string optionHelp(const OptionTable& table);

#endif
