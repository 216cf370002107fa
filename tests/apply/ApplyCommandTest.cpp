/*
 * Runs whole vexil-apply command lines through parseApplyCommand, without starting the program.
 * CommandLine turns a list of words into the argc and argv of a call. For accepted lines, shown()
 * flattens the parsed options into one string, so a single comparison also catches an option that
 * changed without being asked; for help, version and refused lines the action and the exact
 * message are compared. The options point into the CommandLine, which has to live until they have
 * been read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apply/ApplyCommand.h"

namespace {

// A command line whose words outlive the parse, which points into them.
struct CommandLine {
    std::vector<std::string> words;
    std::vector<char*> argv;

    explicit CommandLine(const std::vector<std::string>& args) : words(args) {
        // The program name goes in before any pointer is taken: inserting at the front moves the
        // strings, and pointers taken earlier would no longer be valid.
        words.insert(words.begin(), "vexil-apply");
        for (std::string& w : words) argv.push_back(&w[0]);
    }
    // argv has no null pointer after its last word, so the count alone marks the end; without
    // arguments it is 1.
    ApplyCommand parse() { return parseApplyCommand(static_cast<int>(argv.size()), argv.data()); }
};

// The options as one line, for comparing whole parses.
std::string shown(const ApplyOptions& o) {
    auto text = [](const char* s) { return std::string(s ? s : "-"); };
    std::string line = text(o.path) + " [";
    for (const std::string& r : o.reductions) line += r + ";";
    line += "] from=" + text(o.from) + " o=" + text(o.output) + " dot=" + text(o.dot) + " png=" + text(o.png) +
            " net=" + text(o.prefix) + " sort=" + text(o.sort) + " format=" + o.format;
    // Flags appear only when set, so an expected line without the word also asserts that the flag
    // stayed off.
    if (o.check) line += " check";
    if (o.effects) line += " effects";
    if (o.pairsGiven) line += " pairs=" + std::to_string(o.pairs);
    if (o.stable) line += " stable";
    if (o.plot) line += " plot=" + text(o.plot);
    line += " j=" + std::to_string(o.jobs) + " events=" + std::to_string(o.maxEvents) +
            " states=" + std::to_string(o.maxStates);
    return line;
}

// An option that needs a value takes the next word even if it starts with a dash, so -o -x gives
// o=-x. The value may also sit in the same word, as in -j3 and --jobs=2, and --plot may come
// before the --effects it needs.
TEST(ApplyCommandLine, OptionsAnywhereTheFirstOperandIsTheNet) {
    const std::string Defaults = " from=- o=- dot=- png=- net=- sort=- format=table j=0 events=0 states=1000000";
    const struct {
        std::vector<std::string> args;
        std::string options;
    } cases[] = {
        {{"net.g", "a --> b", "c -1-> d"}, "net.g [a --> b;c -1-> d;]" + Defaults},
        {{"--check", "net.g", "-o", "-x", "a"}, "net.g [a;] from=- o=-x dot=- png=- net=- sort=- format=table check j=0 "
                                               "events=0 states=1000000"},
        {{"net.g", "--effects", "--format", "json", "--sort", "states", "--pairs", "05", "-j3", "--max-states", "7"},
         "net.g [] from=- o=- dot=- png=- net=- sort=states format=json effects pairs=5 j=3 events=0 states=7"},
        {{"--plot", "c.SVG", "net.g", "--stable", "--effects"},
         "net.g [] from=- o=- dot=- png=- net=- sort=- format=table effects stable plot=c.SVG j=0 events=0 "
         "states=1000000"},
        {{"--from", "list", "--dot", "g.dot", "--png", "g.png", "--max-events=9", "net.g", "--jobs=2"},
         "net.g [] from=list o=- dot=g.dot png=g.png net=- sort=- format=table j=2 events=9 states=1000000"},
        {{"--net", "x.mci", "net.g", "a"}, "net.g [a;] from=- o=- dot=- png=- net=x.mci sort=- format=table j=0 "
                                          "events=0 states=1000000"},
        {{"--", "-net.g", "--check", "--"}, "-net.g [--check;--;]" + Defaults},
        {{"-"}, "- []" + Defaults},
    };
    for (const auto& c : cases) {
        // A named object, because shown() follows pointers into its words after the parse has
        // returned.
        CommandLine line(c.args);
        ApplyCommand command = line.parse();
        EXPECT_EQ(command.action, ApplyCommand::Run) << c.args[0] << " " << command.problem;
        EXPECT_EQ(shown(command.options), c.options) << c.args[0];
    }
}

// Going from left to right, the first word that settles the outcome wins: -h before --bogus gives
// help, while -j x before --help is an error about -j.
TEST(ApplyCommandLine, HelpAndVersionAnywhereAndUsageErrors) {
    const struct {
        std::vector<std::string> args;
        ApplyCommand::Action action;
        // The whole message, empty unless the action is Invalid.
        const char* problem;
    } cases[] = {
        {{}, ApplyCommand::Usage, ""},
        {{"-h", "--bogus"}, ApplyCommand::Help, ""},
        {{"--help"}, ApplyCommand::Help, ""},
        {{"--version", "-j", "x"}, ApplyCommand::Version, ""},
        {{"net.g", "--help"}, ApplyCommand::Help, ""},
        {{"net.g", "a --> b", "--check", "-h", "-x"}, ApplyCommand::Help, ""},
        {{"-o", "x", "--version"}, ApplyCommand::Version, ""},
        {{"net.g", "-j", "x", "--help"}, ApplyCommand::Invalid, "option -j needs a number of threads from 0 to 65535"},
        {{"net.g", "-x", "--pairs", "0"}, ApplyCommand::Invalid, "unknown option -x"},
        {{"net.g", "--pairs", "0", "-x"}, ApplyCommand::Invalid, "option --pairs needs a number of rows from 1 to 100000"},
        {{"net.g", "--pairs", "+5"}, ApplyCommand::Invalid, "option --pairs needs a number of rows from 1 to 100000"},
        {{"net.g", "--from"}, ApplyCommand::Invalid, "option --from needs a value"},
        {{"net.g", "--format", "xml"}, ApplyCommand::Invalid, "option --format needs table, csv or json"},
        {{"net.g", "--max-states", "-3"}, ApplyCommand::Invalid,
         "option --max-states needs a number of states from 1 to 1000000000"},
        {{"net.g", "-jx"}, ApplyCommand::Invalid, "option -jx needs a number of threads from 0 to 65535"},
        {{"net.g", "--max-events"}, ApplyCommand::Invalid, "option --max-events needs a number of events"},
        {{"net.g", "--plot", "c.png"}, ApplyCommand::Invalid, "option --plot needs --effects or --goal"},
        {{"net.g", "--effects", "--plot", "c.jpg"}, ApplyCommand::Invalid,
         "option --plot needs a file name ending in .png or .svg"},
        {{"net.g", "--effects", "--plot"}, ApplyCommand::Invalid, "option --plot needs a value"},
    };
    for (const auto& c : cases) {
        // The temporary ends with this statement, so the options must not be read below.
        ApplyCommand command = CommandLine(c.args).parse();
        // The first case has no words, so args[0] would be out of range.
        std::string first = c.args.empty() ? "" : c.args[0];
        EXPECT_EQ(command.action, c.action) << first;
        EXPECT_EQ(command.problem, c.problem) << first;
    }
}

}  // namespace
