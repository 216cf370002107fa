/*
 * Adds reductions to an STG given as .g text, or turns a prefix file into such text. main settles
 * the arguments and the roles of the files before it reads the input; --net then leaves for
 * writeNetOfPrefix. Otherwise the net is parsed first, because the reductions are resolved against
 * it. With --effects the run ends in printEffects, which hands over to printSymbolicEffects when
 * the state graph is too large. Without it main rewrites the text, checks the result if asked,
 * writes it and draws it, in that order, so a failed check still leaves the reduced STG written.
 */
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "apply/DotGraph.h"
#include "apply/EffectsJson.h"
#include "apply/EffectsTable.h"
#include "apply/GRewrite.h"
#include "apply/NetText.h"
#include "apply/ReducedCheck.h"
#include "apply/ReductionPairs.h"
#include "apply/SignalCodes.h"
#include "apply/SymbolicEffects.h"
#include "apply/ReductionText.h"
#include "model/PrefixReader.h"
#include "report/Messages.h"
#include "unfold/GReader.h"
#include "unfold/OutputFile.h"
#include "unfold/UnfoldFile.h"
#include "util/ThreadPool.h"

static const unsigned long long MaxStatesLimit = 1000000000;
static const unsigned MaxPairRows = 100000;
// parseArguments narrows the accepted value to uint32_t, so this limit has to stay below
// 4294967295 or large values would be cut without notice.
static const unsigned long long MaxNodesLimit = 1000000000;

// The default figures for --max-states and --max-nodes are typed into this text, not taken from
// DefaultMaxStates and DefaultMaxNodes, so a change there has to be repeated here.
static const char* const UsageText =
    "\nvexil-apply - apply concurrency reductions to an STG\n\nUsage:\n"
    "\tvexil-apply net.g [REDUCTION ...] [--from FILE] [-o reduced.g]\n"
    "\t            [--check [--max-states N] [--max-events N]] [--dot FILE] [--png FILE]\n"
    "\tvexil-apply net.g --effects [REDUCTION ...] [--from FILE] [--format table|csv|json]\n"
    "\t            [--sort states|conflicts|concurrency] [--pairs K] [-j N] [--max-nodes N] [-o FILE]\n"
    "\tvexil-apply --net prefix.mci [-o net.g]\n"
    "\tvexil-apply --help | --version\n\n"
    "Adds to the STG one place per reduction, given in the form vexil prints it\n"
    "('{i.a+,O.b-} --> O.c+', 'i.a+ -1-> O.c+'), as arguments or one per line from\n"
    "FILE (- for the standard input), and writes the reduced STG in the .g format.\n"
    "--check unfolds the reduced STG and checks, per reduction and for all of them,\n"
    "that it is safe, has no deadlock the original does not have, and that every\n"
    "delayed transition still occurs and is never starved (status 1 when a check\n"
    "fails). Deadlocks and starvation are decided on the state graphs of the two\n"
    "nets, up to N states (--max-states, default 1000000); above it deadlocks are\n"
    "looked for on the prefix and starvation is not checked. --dot writes the\n"
    "reduced STG as a Graphviz graph, --png renders it with dot. --effects writes,\n"
    "instead of the reduced STG, one row per reduction: reachable states, signal\n"
    "codes in conflict (states with one code that enable different non-input\n"
    "signals) and concurrent transition pairs, before and after, and its check;\n"
    "--pairs K also checks every two of the first K rows that pass together and\n"
    "names the rows each cannot be applied with. -j N evaluates them on N threads\n"
    "(0, the default: one per hardware thread); the output does not depend on it.\n"
    "Above --max-states the rows come from BDDs, one at a time, up to N nodes\n"
    "(--max-nodes, default 20000000).\n"
    "--net writes the net of a prefix file (places, transitions, arcs, initial\n"
    "marking) as .g. --max-events N bounds the unfoldings of --check: a reduced STG\n"
    "whose prefix would exceed N events is not checked, and its check fails.\n\n"
    "The reduced STG goes to the standard output or to -o; the --check lines and\n"
    "the errors go to the error stream. Exit status: 0 written (and checked); 1\n"
    "written, a check failed; 2 usage error, bad input or reduction, or an output\n"
    "that cannot be written.\n";

namespace {

// The pointers refer to the argument strings of main, which outlive the run, so nothing here is
// owned. A null pointer means that the option was not given.
struct Options {
    const char* path = nullptr;
    std::vector<std::string> reductions;
    const char* from = nullptr;
    const char* output = nullptr;
    const char* dot = nullptr;
    const char* png = nullptr;
    // When set, it takes the place of path as the input and main ends in writeNetOfPrefix.
    const char* prefix = nullptr;
    bool check = false;
    size_t maxEvents = 0;  // of the prefixes --check unfolds; 0: no limit
    bool effects = false;
    const char* format = "table";
    uint32_t pairs = 0;    // top rows whose pairs are checked; 0: none
    // Decides whether the output gets a pair section at all: with --pairs given and no pair to
    // report, an empty table is still passed on instead of a null one.
    bool pairsGiven = false;
    unsigned jobs = 0;
    // Null keeps the rows in the order in which the reductions were given.
    const char* sort = nullptr;
    uint64_t maxStates = DefaultMaxStates;
    uint32_t maxNodes = DefaultMaxNodes;  // of the BDDs of --effects above maxStates
};

// The bytes of a file, or of the standard input for "-"; false after reporting why not.
bool readText(const char* path, std::string& text) {
    std::ostringstream buffer;
    if (std::strcmp(path, "-") == 0) {
        buffer << std::cin.rdbuf();
    } else {
        struct stat info;
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            reportError("cannot open %s for input", path);
            return false;
        }
        // Opening a directory for reading can succeed, and it would then pass for an empty text.
        if (stat(path, &info) == 0 && S_ISDIR(info.st_mode)) {
            reportError("cannot read %s: it is a directory", path);
            return false;
        }
        // An empty file makes this insertion set the failure bit of buffer; str() does not look at
        // it, so the result is an empty text and not an error.
        buffer << in.rdbuf();
    }
    text = buffer.str();
    return true;
}

// Writes to the standard output when path is null, otherwise to the file; false when the text
// could not be written in full.
bool writeOutput(const char* path, const std::string& text) {
    if (!path) {
        size_t written = std::fwrite(text.data(), 1, text.size(), stdout);
        // fwrite may only have filled the stdio buffer, so a full disk can show up as late as the
        // flush, whose result therefore counts too.
        if (written == text.size()) return flushStandardOutput();
        reportError("cannot write the standard output");
        return false;
    }
    return writeOutputFile(path, std::vector<unsigned char>(text.begin(), text.end()));
}

// Two roles for one file would lose one of them: refused as the input is.
bool distinctFiles(const Options& o) {
    // --from comes first because it is the one file that is read: in every pair compared below the
    // second file is an output, which makes the message "cannot write" true for it.
    const std::pair<const char*, const char*> files[] = {
        {"--from", o.from}, {"-o", o.output}, {"--dot", o.dot}, {"--png", o.png}};
    for (size_t i = 0; i < 4; i++)
        for (size_t j = i + 1; j < 4; j++)
            if (files[i].second && files[j].second && std::strcmp(files[i].second, "-") != 0 &&
                sameFile(files[i].second, files[j].second)) {
                reportError("cannot write %s: it is also the file of %s", files[j].second, files[i].first);
                return false;
            }
    return true;
}

// The argument after argv[i] as a whole number from 1 to max.
bool readWholeNumber(int argc, char** argv, int i, unsigned long long max, unsigned long long& n) {
    // A leading minus has to be refused here, since strtoull accepts it and wraps the value round.
    // The caller steps over the argument itself, as i is passed by value.
    if (i + 1 >= argc || argv[i + 1][0] == '-') return false;
    char* end = nullptr;
    n = std::strtoull(argv[i + 1], &end, 10);
    // "12x" fails because end stops at the x, an empty argument fails because it yields 0, and a
    // number too large for the type comes back as the largest value, which is above max.
    return !*end && n >= 1 && n <= max;
}

// Walks the arguments once; options that take a value move i past it. The first argument that is
// no option is the net, unless --net came before it, and the others are reductions, kept in order.
// False after reporting the first problem, with o then partly filled.
bool parseArguments(int argc, char** argv, Options& o) {
    bool options = true;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (options && a == "--") {
            // From here on a leading minus has no meaning, so "-- -x.g" names a file. A second
            // "--" is an ordinary argument as well.
            options = false;
            continue;
        }
        // Options whose value is stored unexamined share one path: value points at the field to
        // set, or is null for every other argument. The key of --sort is tested later, in
        // printEffects.
        const char** value = a == "-o" ? &o.output : a == "--from" ? &o.from : a == "--dot" ? &o.dot
                           : a == "--png" ? &o.png : a == "--net" ? &o.prefix : a == "--sort" ? &o.sort : nullptr;
        if (options && value) {
            if (i + 1 == argc) {
                reportError("option %s needs a value", a.c_str());
                return false;
            }
            *value = argv[++i];
        } else if (options && a == "--check") {
            o.check = true;
        } else if (options && (a == "--max-events" || a.compare(0, 13, "--max-events=") == 0)) {
            // "--max-events" has 12 characters, so a longer argument is the form with "=", whose
            // value starts at offset 13. A missing value is passed on as null for readMaxEvents to
            // judge.
            const char* value = a.size() > 12 ? argv[i] + 13 : i + 1 < argc ? argv[++i] : nullptr;
            std::string problem;
            if (!readMaxEvents(value, o.maxEvents, problem)) {
                reportError("%s", problem.c_str());
                return false;
            }
        } else if (options && a == "--effects") {
            o.effects = true;
        } else if (options && a == "--format") {
            std::string f = i + 1 < argc ? argv[i + 1] : "";
            if (f != "table" && f != "csv" && f != "json") {
                reportError("option --format needs table, csv or json");
                return false;
            }
            // Stores the argument itself and not f, whose characters are gone at the end of this
            // branch.
            o.format = argv[++i];
        } else if (options && a == "--pairs") {
            unsigned long long n = 0;
            if (!readWholeNumber(argc, argv, i, MaxPairRows, n)) {
                reportError("option --pairs needs a number of rows from 1 to %u", MaxPairRows);
                return false;
            }
            o.pairs = static_cast<uint32_t>(n);
            o.pairsGiven = true;
            i++;
        } else if (options && (a == "-j" || a == "--jobs" || a.compare(0, 7, "--jobs=") == 0 ||
                               (a.compare(0, 2, "-j") == 0 && a.size() > 2))) {
            // Covers four spellings: "-j 8", "--jobs 8", "--jobs=8", where 7 characters are
            // skipped, and "-j8", where 2 are. A missing value becomes an empty string, which the
            // digit test below turns down.
            const char* number = a == "-j" || a == "--jobs" ? (i + 1 < argc ? argv[++i] : "")
                               : argv[i] + (a[1] == '-' ? 7 : 2);
            char* end = nullptr;
            // strtoul would accept a sign or leading blanks, so the first character has to be a
            // digit. If it is not, end stays null and the next test reports the error, which keeps
            // a valid 0 apart from no number.
            unsigned long n = *number >= '0' && *number <= '9' ? std::strtoul(number, &end, 10) : 0;
            if (!end || *end || n > 65535) {
                reportError("option %s needs a number of threads from 0 to 65535", a.c_str());
                return false;
            }
            o.jobs = static_cast<unsigned>(n);
        } else if (options && a == "--max-states") {
            unsigned long long n = 0;
            if (!readWholeNumber(argc, argv, i, MaxStatesLimit, n)) {
                reportError("option --max-states needs a number of states from 1 to %llu", MaxStatesLimit);
                return false;
            }
            o.maxStates = n;
            i++;
        } else if (options && a == "--max-nodes") {
            unsigned long long n = 0;
            if (!readWholeNumber(argc, argv, i, MaxNodesLimit, n)) {
                reportError("option --max-nodes needs a number of BDD nodes from 1 to %llu", MaxNodesLimit);
                return false;
            }
            o.maxNodes = static_cast<uint32_t>(n);
            i++;
        } else if (options && a.size() > 1 && a[0] == '-') {
            // A lone "-" does not get here, because the test asks for more than one character; it
            // counts as a file name and readText takes it for the standard input.
            reportError("unknown option %s", a.c_str());
            return false;
        } else if (!o.path && !o.prefix) {
            o.path = argv[i];
        } else {
            o.reductions.push_back(a);
        }
    }
    return true;
}

// Converts the prefix file named by --net to .g text and returns the exit status.
int writeNetOfPrefix(const Options& o) {
    Prefix prefix;
    readPrefixFile(prefix, o.prefix);
    std::string model = o.prefix, text, problem;
    // The model is named after the file: "nets/ring.mci" gives "ring". Without a slash rfind
    // returns npos, and adding 1 wraps to 0, which keeps the whole name.
    model = model.substr(model.rfind('/') + 1);
    // Asking for more than 4 characters keeps a file called just ".mci" from giving an empty model
    // name.
    if (model.size() > 4 && model.compare(model.size() - 4, 4, ".mci") == 0) model.erase(model.size() - 4);
    bool ok = netAsGText(*prefix.net, model, text, problem);
    // The text is complete after this call, so the net can be released before the result is looked
    // at, and both exits below leave nothing behind.
    delete prefix.net;
    prefix.net = nullptr;
    if (!ok) {
        reportError("%s: %s", o.prefix, problem.c_str());
        return 2;
    }
    return writeOutput(o.output, text) ? 0 : 2;
}

// The net of a .g text; false after an error, with the reader's messages reported.
bool readNet(const std::string& text, const char* name, StgNet& net) {
    std::vector<Diagnostic> messages;
    bool ok = parseGText(text, name, net, messages);
    reportDiagnostics(messages);
    return ok;
}

// Finds the delayed transitions in the reduced net by label, because that net was parsed from text
// of its own and r.delayed is an index into the original. Two reductions that delay the same
// transition give one entry.
std::vector<uint32_t> delayedIn(const StgNet& original, const StgNet& reduced,
                                const std::vector<AppliedReduction>& reductions) {
    std::vector<uint32_t> delayed;
    for (const AppliedReduction& r : reductions)
        for (uint32_t t = 0; t < reduced.transitions.size(); t++)
            if (reduced.transitions[t] == original.transitions[r.delayed] &&
                std::find(delayed.begin(), delayed.end(), t) == delayed.end())
                delayed.push_back(t);  // each delayed transition once
    return delayed;
}

// Checks the net reduced by the given reductions; prints one line; true when it passes.
bool checkOne(const std::string& label, const std::string& text, const StgNet& original,
              const OriginalStates& states, const std::vector<AppliedReduction>& reductions, size_t maxEvents) {
    std::vector<std::string> places;
    StgNet reduced;
    std::vector<Diagnostic> messages;
    // Works on the rewritten text read back, not on a net patched in memory, so with all
    // reductions given it judges the same text that main writes out.
    if (!parseGText(rewriteGText(text, original, reductions, places), "reduced", reduced, messages)) {
        reportError("the reduced STG of %s does not read back", label.c_str());
        return false;
    }
    std::vector<uint32_t> delayed = delayedIn(original, reduced, reductions);
    CheckOutcome outcome = checkReducedNet(original, states, reduced, delayed, maxEvents);
    // The error stream keeps these lines out of a reduced STG that goes to the standard output.
    std::fprintf(stderr, "%s: %s\n", label.c_str(), describeOutcome(reduced, delayed, outcome).c_str());
    return outcome.passed();
}

// The rows of an original above the explicit limit, from BDDs; pairs of rows are not decided there.
int printSymbolicEffects(const Options& o, const std::string& text, const StgNet& net,
                         const std::vector<AppliedReduction>& reductions) {
    SymbolicRun run;
    run.maxNodes = o.maxNodes;
    run.threads = threadsForJobs(o.jobs);
    std::vector<EffectsRow> rows;
    std::string problem;
    if (!symbolicEffects(text, net, reductions, run, rows, problem)) {
        reportError("%s: %s", o.path, problem.c_str());
        return 2;
    }
    std::fprintf(stderr,
                 "%s: the state graph has more than %llu states (--max-states): figures from BDDs, one row at a "
                 "time; %u undecided (BDDs above %u nodes, --max-nodes)\n",
                 o.path, static_cast<unsigned long long>(o.maxStates), run.undecided, o.maxNodes);
    // printEffects has tested the key before it calls this function. Sorting comes before the
    // pairs are formed, since --pairs counts rows in output order.
    if (o.sort) sortRows(rows, o.sort);
    PairTable pairs;
    // With --pairs 10 and 3 rows this is 3; without --pairs it is 0 and the loops below do
    // nothing.
    pairs.among = std::min<uint32_t>(o.pairs, static_cast<uint32_t>(rows.size()));
    // Stands as the reason on every pair recorded below, so that a pair nobody decided is listed
    // and not mistaken for one that can be applied together.
    const std::string above = "the state graph has more than " + std::to_string(o.maxStates) + " states";
    for (uint32_t i = 0; i < pairs.among; i++)
        for (uint32_t j = i + 1; j < pairs.among; j++)
            if (pairs.checked(rows, i) && pairs.checked(rows, j)) pairs.pairs.push_back({i, j, {false, above}});
    const PairTable* shown = o.pairsGiven ? &pairs : nullptr;
    std::string format = o.format;
    std::string out = format == "json" ? effectsJson(rows, shown) : effectsTable(rows, format == "csv", shown);
    return writeOutput(o.output, out) ? 0 : 2;
}

// One row per reduction: states, codes in conflict and concurrent pairs before and after, and the check.
int printEffects(const Options& o, const std::string& text, const StgNet& net,
                 const std::vector<AppliedReduction>& reductions) {
    std::vector<uint32_t> order;
    // Sorting an empty list of rows only tests the key, so a wrong --sort is refused before the
    // costly exploration starts.
    if (o.sort && !sortedOrder({}, o.sort, order)) {
        reportError("option --sort needs states, conflicts or concurrency");
        return 2;
    }
    OriginalStates states = exploreOriginal(net, o.maxStates);
    // A state graph above the limit is no error here: the rows are then computed from BDDs, and
    // the explicit path below is left for good.
    if (states.exploration == Exploration::TooLarge) return printSymbolicEffects(o, text, net, reductions);
    if (states.exploration != Exploration::Complete) {
        reportError(states.exploration == Exploration::Unsafe ? "%s: the net is not safe"
                                                              : "%s: the state graph has more than %llu states "
                                                                "(--max-states)",
                    o.path, static_cast<unsigned long long>(o.maxStates));
        return 2;
    }
    Signals signals = signalsOf(net);
    StateCodes codes;
    std::string signal;
    // Codes exist only if each signal can be given an initial value that fits its transitions;
    // otherwise signal names the one that cannot.
    if (!stateCodes(states.states.graph, signals, codes, signal)) {
        reportError("%s: the net is not consistent: no initial value of %s fits every transition of it", o.path,
                    signal.c_str());
        return 2;
    }
    // The figures of the original are the same for every reduction, so they are computed once and
    // copied into each row.
    NetEffects before = effectsOf(states.states, codes, signals);
    // Starts from the original text on each call, so reductions chosen for one row or pair do not
    // pile up on the next.
    auto reducedBy = [&](const std::vector<AppliedReduction>& chosen, StgNet& reduced) {
        std::vector<std::string> places;
        std::vector<Diagnostic> messages;
        parseGText(rewriteGText(text, net, chosen, places), "reduced", reduced, messages);
    };
    // Each row on its own: rows[i] is written by one thread only. A reduction costs about one pass over the states.
    const uint64_t work = states.states.graph.stateCount();
    std::vector<EffectsRow> rows(reductions.size());
    runParallel(static_cast<uint32_t>(reductions.size()), threadsForJobs(o.jobs, work * reductions.size()),
                [&](uint32_t i, unsigned) {
                    const AppliedReduction& r = reductions[i];
                    StgNet reduced;
                    reducedBy({r}, reduced);
                    EffectsRow& row = rows[i];
                    row.reduction = r.text;
                    row.before = before;
                    ReducedStates after;
                    row.afterKnown =
                        exploreReduced(net, states.states, reduced, o.maxStates, after) == Exploration::Complete;
                    // After an incomplete exploration row.after keeps its default contents, so
                    // afterKnown has to be looked at before the figures are used.
                    if (row.afterKnown) row.after = effectsOf(after, codes, signals);
                    CheckOutcome outcome = checkReducedNet(net, states, reduced, delayedIn(net, reduced, {r}));
                    // A row that does not pass is "undecided" only if the net was found safe and
                    // the verdict did not come from the state graphs; an unsafe net always
                    // "fails".
                    row.check = outcome.passed() ? "passes" : outcome.safe && !outcome.byStates ? "undecided" : "fails";
                });
    // Rows and reductions in output order.
    order.resize(rows.size());
    for (uint32_t i = 0; i < order.size(); i++) order[i] = i;
    if (o.sort) {
        sortedOrder(rows, o.sort, order);
        std::vector<EffectsRow> sorted;
        // With order {2, 0, 1} the rows A, B, C become C, A, B. The reductions stay where they
        // are, so from here on a row's reduction is reductions[order[k]], not reductions[k].
        for (uint32_t i : order) sorted.push_back(rows[i]);
        rows.swap(sorted);
    }
    PairTable pairs;
    if (o.pairsGiven) {
        pairs.among = std::min<uint32_t>(o.pairs, static_cast<uint32_t>(rows.size()));
        // The pairs are listed in full before any thread starts: the vector does not grow during
        // the run, and each thread writes only the verdict of its own element.
        std::vector<RowPair> all;
        for (uint32_t i = 0; i < pairs.among; i++)
            for (uint32_t j = i + 1; j < pairs.among; j++)
                if (pairs.checked(rows, i) && pairs.checked(rows, j)) all.push_back({i, j, {}});
        runParallel(static_cast<uint32_t>(all.size()), threadsForJobs(o.jobs, work * all.size()), [&](uint32_t k, unsigned) {
            RowPair& p = all[k];
            // first and second are output positions and have to go through order. With order {2,
            // 0, 1} the pair of rows 0 and 1 joins reductions 2 and 0.
            std::vector<AppliedReduction> two{reductions[order[p.first]], reductions[order[p.second]]};
            StgNet reduced;
            reducedBy(two, reduced);
            p.verdict = checkJoint(net, states.states, reduced, delayedIn(net, reduced, two), o.maxStates);
        });
        // Collected after the parallel part and in list order, so the output is the same for any
        // number of threads. An empty problem means that the two go together, and such pairs are
        // not listed.
        for (const RowPair& p : all)
            if (!p.verdict.problem.empty()) pairs.pairs.push_back(p);
    }
    const PairTable* shown = o.pairsGiven ? &pairs : nullptr;
    std::string format = o.format;
    std::string out = format == "json" ? effectsJson(rows, shown) : effectsTable(rows, format == "csv", shown);
    // A row that fails its check does not change the status: here only output that cannot be
    // written gives 2.
    return writeOutput(o.output, out) ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(UsageText, stdout);
        flushStandardOutput();
        return 2;
    }
    // Help and version are recognised only as the first argument; further on, parseArguments turns
    // them down as unknown options.
    if (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0) {
        std::fputs(UsageText, stdout);
        return flushStandardOutput() ? 0 : 2;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("vexil-apply %s\n", VEXIL_VERSION);
        return flushStandardOutput() ? 0 : 2;
    }
    installMemoryExhaustionHandler();
    std::signal(SIGXFSZ, SIG_IGN);  // a file-size limit is a write error
    Options o;
    if (!parseArguments(argc, argv, o)) return 2;
    const char* input = o.prefix ? o.prefix : o.path;
    if (!input) {
        reportError("no STG given");
        return 2;
    }
    // The outputs are tested before any input is read, so a bad path costs no long computation.
    for (const char* output : {o.output, o.dot, o.png})
        if (output && !checkOutputPath(output, input)) return 2;
    if (!distinctFiles(o)) return 2;
    if (o.prefix) return writeNetOfPrefix(o);

    std::string text;
    if (!readText(o.path, text)) return 2;
    StgNet net;
    if (!readNet(text, o.path, net)) return 2;
    if (o.from) {
        std::string lines;
        if (!readText(o.from, lines)) return 2;
        // Lines from the file are added after the reductions given as arguments, and blank ones,
        // including those holding just a carriage return, are skipped.
        std::istringstream in(lines);
        for (std::string line; std::getline(in, line);)
            if (line.find_first_not_of(" \t\r") != std::string::npos) o.reductions.push_back(line);
    }
    if (o.reductions.empty()) {
        reportError("no reduction given");
        return 2;
    }
    std::vector<AppliedReduction> reductions;
    // A bad reduction does not end the loop, so one run reports all of them; the test of
    // ErrorLevel after it stops the run before anything is written.
    for (const std::string& line : o.reductions) {
        AppliedReduction r;
        std::string problem;
        if (parseReduction(line, net, r, problem)) reductions.push_back(r);
        else reportError("%s", problem.c_str());
    }
    if (ErrorLevel >= 2) return 2;

    if (o.effects) return printEffects(o, text, net, reductions);
    std::vector<std::string> places;
    std::string reducedText = rewriteGText(text, net, reductions, places);
    bool passed = true;
    if (o.check) {
        OriginalStates states = exploreOriginal(net, o.maxStates);
        // With a single reduction this loop would repeat the joint check below, so it is skipped.
        if (reductions.size() > 1)
            for (const AppliedReduction& r : reductions)
                passed = checkOne(r.text, text, net, states, {r}, o.maxEvents) && passed;
        std::string all = reductions.size() > 1 ? "all " + std::to_string(reductions.size()) + " reductions"
                                                : reductions[0].text;
        // checkOne stands left of && here and in the loop above, so it runs and prints its line
        // even after an earlier check has failed.
        passed = checkOne(all, text, net, states, reductions, o.maxEvents) && passed;
        if (ErrorLevel >= 2) return 2;
    }
    if (!writeOutput(o.output, reducedText)) return 2;
    if (o.dot || o.png) {
        StgNet reduced;
        std::vector<Diagnostic> messages;
        // The graph is drawn from the text just written, read back; places holds the names that
        // rewriteGText reported and lets dotGraph know about them.
        parseGText(reducedText, o.path, reduced, messages);
        std::string graph = dotGraph(reduced, o.path, places);
        if (o.dot && !writeOutput(o.dot, graph)) return 2;
        std::string problem;
        std::vector<unsigned char> png;
        if (o.png && !renderPng(graph, o.png, png, problem)) {
            reportError("%s", problem.c_str());
            return 2;
        }
        if (o.png && !writeOutputFile(o.png, png)) return 2;
    }
    return passed ? 0 : 1;
}
