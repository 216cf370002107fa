/*
 * Turns the arguments of vexil-apply into an ApplyCommand and holds the usage text. The Options
 * table gives each option its id, names, value and number range; parseArguments splits argv by it,
 * and parseApplyCommand then replays the options found, in order, into the fields of ApplyOptions.
 * The first bad option ends the reading with an Invalid command, whose problem text runApply
 * prints. Rules that involve two options, and the split of the operands into the STG and the
 * reductions, come after the loop, since options may stand in any order.
 */
#include "apply/ApplyCommand.h"

#include <cstring>

#include "apply/Plot.h"
#include "unfold/UnfoldFile.h"
#include "util/OptionTable.h"

// runApply prints this for a missing argument list as well as for --help. The defaults it quotes
// are plain text: 32 for --beam and 4 for --max-reductions repeat the initial values in
// ApplyOptions and have to be changed with them.
const char* const ApplyUsageText =
    "\nvexil-apply - apply concurrency reductions to an STG\n\nUsage:\n"
    "\tvexil-apply net.g [REDUCTION ...] [--from FILE] [-o reduced.g]\n"
    "\t            [--check [--max-states N] [--max-nodes N] [--max-events N]]\n"
    "\t            [--dot FILE] [--png FILE]\n"
    "\tvexil-apply net.g --effects [REDUCTION ...] [--from FILE] [--format table|csv|json]\n"
    "\t            [--sort states|conflicts|concurrency] [--pairs K] [--explain] [--together] [-j N]\n"
    "\t            [--max-states N] [--max-nodes N] [-o FILE] [--stable] [--plot FILE.png|FILE.svg]\n"
    "\tvexil-apply net.g --goal conflicts|states [REDUCTION ...] [--from FILE] [--beam W]\n"
    "\t            [--max-reductions K] [--format table|csv|json] [-j N] [--max-states N]\n"
    "\t            [--stable] [-o reduced.g] [--dot FILE] [--png FILE] [--plot FILE.png|FILE.svg]\n"
    "\tvexil-apply --net prefix.mci [-o net.g]\n"
    "\tvexil-apply --help | --version\n\n"
    "Adds to the STG one place per reduction, given in the form vexil prints it\n"
    "('{i.a+,O.b-} --> O.c+', 'i.a+ -1-> O.c+'), as arguments or one per line from\n"
    "FILE (- for the standard input), and writes the reduced STG in the .g format.\n"
    "--check unfolds the reduced STG and checks, per reduction and for all of them,\n"
    "that it is safe, has no deadlock the original does not have, and that every\n"
    "delayed transition still occurs and is never starved (status 1 when a check\n"
    "fails). Deadlocks and starvation are decided on the state graphs of the two\n"
    "nets, up to N states (--max-states, default 1000000), above it on BDDs up to\n"
    "N nodes (--max-nodes); above that deadlocks are looked for on the prefix and\n"
    "starvation is not checked, which fails the check. --dot writes the\n"
    "reduced STG as a Graphviz graph, --png renders it with dot. --effects writes,\n"
    "instead of the reduced STG, one row per reduction: reachable states, signal\n"
    "codes in conflict (states with one code that enable different non-input\n"
    "signals) and concurrent transition pairs, before and after, and its check;\n"
    "--pairs K also checks every two of the first K rows that pass together and\n"
    "names the rows each cannot be applied with. --stable counts only the states in\n"
    "which no dummy is enabled; --plot draws the rows, codes in conflict after\n"
    "against pairs removed, with gnuplot. --explain adds, for each code in\n"
    "conflict before and after, two shortest firing sequences to states with that\n"
    "code that enable different signals; --together adds a row of all the\n"
    "reductions applied together and, with --pairs, the figures of each pair that\n"
    "can be. -j N evaluates the rows on N threads\n"
    "(0, the default: one per hardware thread); the output does not depend on it.\n"
    "Above --max-states the rows come from BDDs on -j processes, up to N nodes\n"
    "(--max-nodes, default 20000000).\n"
    "--goal searches for the set of reductions that, applied together, leaves\n"
    "the fewest codes in conflict (conflicts) or states (states), then removes the\n"
    "fewest concurrent pairs: sets grow one reduction a step, from the reductions\n"
    "given or else those vexil lists for the net reduced so far, the best W of each\n"
    "size that pass --check are kept (--beam, default 32), up to K reductions\n"
    "(--max-reductions, default 4). It prints the steps, writes the reduced STG to\n"
    "-o and draws it with --dot and --png; --plot draws the sets it checked and\n"
    "its steps as a path.\n"
    "--net writes the net of a prefix file (places, transitions, arcs, initial\n"
    "marking) as .g. --max-events N bounds the unfoldings of --check: a reduced STG\n"
    "whose prefix would exceed N events is not checked, and its check fails.\n\n"
    "The reduced STG goes to the standard output or to -o; the --check lines and\n"
    "the errors go to the error stream. Exit status: 0 written (and checked); 1\n"
    "written, a check failed; 2 usage error, bad input or reduction, or an output\n"
    "that cannot be written.\n";

namespace {

// The ids double as row numbers of Options, so an option is added at the same place in both,
// before OptionCount, which has to stay last to equal the number of rows. parseApplyCommand
// switches on them; End has no case there because it sets no field.
enum {
    Help, Version, Output, From, Dot, Png, Net, Sort, Check, MaxEvents, MaxStates, MaxNodes, Effects, Format, Pairs,
    Jobs, Stable, Plot, GoalKey, Beam, MaxReductions, Explain, Together, End, OptionCount
};

constexpr NumberRange States = {1, 1000000000};
constexpr NumberRange Nodes = {1, 1000000000};
// Starts at 1, so a pairs of 0 in ApplyOptions means that --pairs was not given. The top value
// allows 100000 * 99999 / 2 = 4999950000 pairs, more than 32 bits hold, which is why effectsOutput
// counts them in 64.
constexpr NumberRange PairRows = {1, 100000};
constexpr NumberRange BeamSets = {1, 100000};
constexpr NumberRange GoalReductions = {1, 64};
// Zero is a value here, unlike in the ranges above: it is the default and asks for one thread per
// hardware thread.
constexpr NumberRange Threads = {0, 65535};

// The usage text describes them all; the table lists none in it. Row k
// carries id k: the static_assert below catches rows out of order.
constexpr Option Options[] = {
    {Help, "-h", "--help", nullptr, false, NoNumber, nullptr},
    {Version, nullptr, "--version", nullptr, false, NoNumber, nullptr},
    {Output, "-o", nullptr, "FILE", false, NoNumber, nullptr},
    {From, nullptr, "--from", "FILE", false, NoNumber, nullptr},
    {Dot, nullptr, "--dot", "FILE", false, NoNumber, nullptr},
    {Png, nullptr, "--png", "FILE", false, NoNumber, nullptr},
    {Net, nullptr, "--net", "FILE", false, NoNumber, nullptr},
    {Sort, nullptr, "--sort", "KEY", false, NoNumber, nullptr},
    {Check, nullptr, "--check", nullptr, false, NoNumber, nullptr},
    {MaxEvents, nullptr, "--max-events", "N", true, MaxEventsRange, nullptr},
    {MaxStates, nullptr, "--max-states", "N", false, States, nullptr},
    {MaxNodes, nullptr, "--max-nodes", "N", false, Nodes, nullptr},
    {Effects, nullptr, "--effects", nullptr, false, NoNumber, nullptr},
    {Format, nullptr, "--format", "FORMAT", false, NoNumber, nullptr},
    {Pairs, nullptr, "--pairs", "K", false, PairRows, nullptr},
    {Jobs, "-j", "--jobs", "N", true, Threads, nullptr},
    {Stable, nullptr, "--stable", nullptr, false, NoNumber, nullptr},
    {Plot, nullptr, "--plot", "FILE", false, NoNumber, nullptr},
    {GoalKey, nullptr, "--goal", "GOAL", false, NoNumber, nullptr},
    {Beam, nullptr, "--beam", "W", false, BeamSets, nullptr},
    {MaxReductions, nullptr, "--max-reductions", "K", false, GoalReductions, nullptr},
    {Explain, nullptr, "--explain", nullptr, false, NoNumber, nullptr},
    {Together, nullptr, "--together", nullptr, false, NoNumber, nullptr},
    {End, nullptr, "--", nullptr, false, NoNumber, nullptr},
};
static_assert(rowsMatchIds(Options, sizeof Options / sizeof Options[0], OptionCount), "row k of Options has id k");

const OptionTable Table = {Options, sizeof Options / sizeof Options[0], false};

ApplyCommand invalid(const std::string& problem) {
    ApplyCommand command;
    command.action = ApplyCommand::Invalid;
    command.problem = problem;
    return command;
}

}  // namespace

// An argument list with only the program name is the Usage action, which carries no problem text.
// The const char* fields of the result point at strings they do not own, so argv has to outlive
// the command; the reductions are copied into std::string.
ApplyCommand parseApplyCommand(int argc, char** argv) {
    ApplyCommand command;
    if (argc < 2) {
        command.action = ApplyCommand::Usage;
        return command;
    }
    ParsedArguments parsed = parseArguments(Table, argc, argv);
    ApplyOptions& o = command.options;
    // Goes through the options in the order given, so of two bad values the first is the one
    // reported, and a Help or Version returns before later ones are looked at.
    for (const GivenOption& given : parsed.options) {
        const char* arg = argv[given.position];
        const char* value = given.value;
        // Set by the cases whose value is kept as text, to the field that takes it; null after the
        // others. The test for a missing value and the assignment then stand once, after the
        // switch.
        const char** file = nullptr;
        switch (given.option) {
        case Help:
        case Version:
            command.action = given.option == Help ? ApplyCommand::Help : ApplyCommand::Version;
            return command;
        case Output: file = &o.output; break;
        case From: file = &o.from; break;
        case Dot: file = &o.dot; break;
        case Png: file = &o.png; break;
        case Net: file = &o.prefix; break;
        // The key is kept as given here; effectsOutput tests it before it explores any state.
        case Sort: file = &o.sort; break;
        case Check: o.check = true; break;
        case Effects: o.effects = true; break;
        case Stable: o.stable = true; break;
        case Plot: file = &o.plot; break;
        case Explain: o.explain = true; break;
        case Together: o.together = true; break;
        case MaxEvents:
            if (!given.numberRead) return invalid(maxEventsProblem(value));
            o.maxEvents = static_cast<size_t>(given.number);
            break;
        case MaxStates:
            if (!given.numberRead) return invalid(numberProblem(arg, "states", States));
            o.maxStates = given.number;
            break;
        case MaxNodes:
            if (!given.numberRead) return invalid(numberProblem(arg, "BDD nodes", Nodes));
            o.maxNodes = static_cast<uint32_t>(given.number);
            break;
        case Format:
            // strcmp gives 0 for equal strings, so the inner condition holds when value equals
            // none of the three names. The null test has to come first, as strcmp may not be given
            // a null pointer.
            if (!value || (std::strcmp(value, "table") && std::strcmp(value, "csv") && std::strcmp(value, "json")))
                return invalid("option --format needs table, csv or json");
            o.format = value;
            break;
        case Pairs:
            if (!given.numberRead) return invalid(numberProblem(arg, "rows", PairRows));
            o.pairs = static_cast<uint32_t>(given.number);
            // Read by effectsOutput, which holds back its rows until the pairs are known, and by
            // rowsText, which prints the pairs only when it is set.
            o.pairsGiven = true;
            break;
        case GoalKey:
            if (!value || (std::strcmp(value, "conflicts") && std::strcmp(value, "states")))
                return invalid("option --goal needs conflicts or states");
            o.goal = value;
            break;
        case Beam:
            if (!given.numberRead) return invalid(numberProblem(arg, "sets", BeamSets));
            o.beam = static_cast<uint32_t>(given.number);
            // Tells --beam 32 from the default of 32: goalOutput replaces the default by
            // SymbolicBeam when the figures come from BDDs, and keeps a width that was asked for.
            o.beamGiven = true;
            break;
        case MaxReductions:
            if (!given.numberRead) return invalid(numberProblem(arg, "reductions", GoalReductions));
            o.maxReductions = static_cast<uint32_t>(given.number);
            break;
        case Jobs:
            if (!given.numberRead) return invalid(numberProblem(arg, "threads", Threads));
            o.jobs = static_cast<unsigned>(given.number);
            break;
        }
        if (file && !value) return invalid(std::string("option ") + arg + " needs a value");
        if (file) *file = value;
    }
    // Looked at after the loop, so a Help, a Version or a bad value among the options read is
    // answered before the unknown option.
    if (parsed.unknown) return invalid(std::string("unknown option ") + parsed.unknown);
    // This cannot be decided inside the loop, since --effects or --goal may follow --plot.
    if (o.plot && !o.effects && !o.goal) return invalid("option --plot needs --effects or --goal");
    if (o.plot && plotFormat(o.plot) == PlotFormat::None)
        return invalid("option --plot needs a file name ending in .png or .svg");
    // With 'net.g r1 r2' path is net.g and the reductions are r1 and r2. No operand leaves path
    // null, which is no error here: --net needs no STG, and runApply reports the missing one
    // otherwise.
    if (!parsed.operands.empty()) o.path = parsed.operands[0];
    for (size_t i = 1; i < parsed.operands.size(); i++) o.reductions.push_back(parsed.operands[i]);
    return command;
}
