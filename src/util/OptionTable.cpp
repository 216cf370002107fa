/*
 * Splits a command line by a program's option table, reads numeric values and builds the help text
 * from the same table. An argument is matched first as a whole option name, then as a name with
 * its value attached. A missing or bad number does not stop the parsing: it leaves numberRead
 * false, and the caller can word the error with numberProblem.
 */
#include "util/OptionTable.h"

#include <cassert>
#include <climits>
#include <cstring>

namespace {

bool same(const char* name, const char* arg) { return name && std::strcmp(name, arg) == 0; }

// The value of an option that stands in the same argument, or null.
const char* attachedValue(const Option& o, const char* arg) {
    if (!o.argument || !o.attached) return nullptr;
    if (o.longName) {
        size_t n = std::strlen(o.longName);
        // "--jobs=" gives an empty value, not null, so it counts as given and readNumber then
        // refuses it.
        if (std::strncmp(arg, o.longName, n) == 0 && arg[n] == '=') return arg + n + 1;
    }
    if (o.shortName) {
        size_t n = std::strlen(o.shortName);
        if (std::strncmp(arg, o.shortName, n) == 0 && arg[n]) return arg + n;
    }
    return nullptr;
}

}  // namespace

ParsedArguments parseArguments(const OptionTable& table, int argc, char** argv) {
    assert(rowsMatchIds(table.options, table.count, table.count));
    ParsedArguments parsed;
    bool options = true;
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        if (!options || arg[0] != '-' || !arg[1]) {
            parsed.operands.push_back(arg);
            if (table.operandEndsOptions) break;
            continue;
        }
        size_t found = table.count;
        for (size_t k = 0; k < table.count && found == table.count; k++)
            if (same(table.options[k].shortName, arg) || same(table.options[k].longName, arg)) found = k;
        // Recorded neither as option nor operand; from here on even "-x" is an operand.
        if (found < table.count && same(table.options[found].longName, "--")) {
            options = false;
            continue;
        }
        GivenOption given{found, i, nullptr};
        if (found < table.count) {
            // Stepping i keeps a value such as "-5" from being parsed as an option; position still
            // holds the option's own index.
            if (table.options[found].argument && i + 1 < argc) given.value = argv[++i];
        } else {
            // given.option is table.count, out of range, until a row matches; the first matching
            // row in table order wins.
            for (size_t k = 0; k < table.count && !given.value; k++)
                if ((given.value = attachedValue(table.options[k], arg))) given.option = k;
            if (!given.value) {
                parsed.unknown = arg;
                break;
            }
        }
        assert(given.option < table.count);
        const Option& o = table.options[given.option];
        // NoNumber has min 1 above max 0, so text options skip this.
        if (o.argument && o.range.min <= o.range.max) given.numberRead = readNumber(given.value, o.range, given.number);
        parsed.options.push_back(given);
    }
    return parsed;
}

bool readNumber(const char* text, NumberRange range, unsigned long long& value) {
    if (!text || !*text) return false;
    unsigned long long v = 0;
    for (const char* c = text; *c; c++) {
        if (*c < '0' || *c > '9') return false;
        unsigned digit = static_cast<unsigned>(*c - '0');
        // Tests before multiplying, since unsigned overflow would wrap unseen: with a 64-bit
        // maximum, 18446744073709551615 passes and a last digit of 6 fails.
        if (v > (ULLONG_MAX - digit) / 10) return false;
        v = v * 10 + digit;
    }
    if (v < range.min || v > range.max) return false;
    value = v;
    return true;
}

std::string numberProblem(const char* arg, const char* what, NumberRange range) {
    return std::string("option ") + arg + " needs a number of " + what + " from " + std::to_string(range.min) +
           " to " + std::to_string(range.max);
}

std::string optionHelp(const OptionTable& table) {
    assert(rowsMatchIds(table.options, table.count, table.count));
    std::string text;
    for (size_t k = 0; k < table.count; k++) {
        const Option& o = table.options[k];
        if (!o.help) continue;
        std::string forms;
        if (o.shortName) forms = std::string(o.shortName) + (o.argument ? std::string(" ") + o.argument : "");
        if (o.shortName && o.longName) forms += ", ";
        if (o.longName) forms += std::string(o.longName) + (o.argument ? std::string(" ") + o.argument : "");
        text += "\t" + forms;
        // The leading tab puts the forms at column 8. "-j N, --jobs N" ends at 22 and takes one
        // tab to 24; longer forms still get one tab.
        size_t column = 8 + forms.size();
        do {
            text += '\t';
            column = (column / 8 + 1) * 8;
        } while (column < 24);
        for (const char* c = o.help; *c; c++) {
            text += *c;
            if (*c == '\n') text += "\t\t\t";
        }
        text += '\n';
    }
    return text;
}
