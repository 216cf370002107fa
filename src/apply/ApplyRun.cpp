#include "apply/ApplyRun.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include <sys/stat.h>

#include "apply/ApplyCommand.h"
#include "apply/DotGraph.h"
#include "apply/EffectsJson.h"
#include "apply/EffectsTable.h"
#include "apply/GRewrite.h"
#include "apply/NetText.h"
#include "apply/ReductionPairs.h"
#include "apply/SignalCodes.h"
#include "apply/SymbolicCheck.h"
#include "apply/SymbolicEffects.h"
#include "model/PrefixReader.h"
#include "report/Messages.h"
#include "unfold/GReader.h"
#include "util/OutputFile.h"
#include "util/ThreadPool.h"

namespace {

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
        if (stat(path, &info) == 0 && S_ISDIR(info.st_mode)) {
            reportError("cannot read %s: it is a directory", path);
            return false;
        }
        buffer << in.rdbuf();
    }
    text = buffer.str();
    return true;
}

bool writeOutput(const char* path, const std::string& text) {
    if (!path) {
        size_t written = std::fwrite(text.data(), 1, text.size(), stdout);
        if (written == text.size()) return flushStandardOutput();
        reportError("cannot write the standard output");
        return false;
    }
    return writeOutputFile(path, std::vector<unsigned char>(text.begin(), text.end()));
}

// Two roles for one file would lose one of them: refused as the input is.
bool distinctFiles(const ApplyOptions& o) {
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

// The net of a .g text; false after an error, with the reader's messages reported.
bool readNet(const std::string& text, const char* name, StgNet& net) {
    std::vector<Diagnostic> messages;
    bool ok = parseGText(text, name, net, messages);
    reportDiagnostics(messages);
    return ok;
}

}  // namespace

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

bool checkApplied(const std::string& label, const std::string& text, const StgNet& original,
                  const OriginalStates& states, const std::vector<AppliedReduction>& reductions, size_t maxEvents,
                  std::string& line) {
    std::vector<std::string> places;
    StgNet reduced;
    std::vector<Diagnostic> messages;
    if (!parseGText(rewriteGText(text, original, reductions, places), "reduced", reduced, messages)) {
        reportError("the reduced STG of %s does not read back", label.c_str());
        return false;
    }
    std::vector<uint32_t> delayed = delayedIn(original, reduced, reductions);
    CheckOutcome outcome = checkReducedNet(original, states, reduced, delayed, maxEvents);
    line = label + ": " + describeOutcome(reduced, delayed, outcome) + "\n";
    return outcome.passed();
}

bool netOfPrefixFile(const char* path, std::string& text, std::string& problem) {
    Prefix prefix;
    readPrefixFile(prefix, path);
    std::string model = path;
    model = model.substr(model.rfind('/') + 1);
    if (model.size() > 4 && model.compare(model.size() - 4, 4, ".mci") == 0) model.erase(model.size() - 4);
    bool ok = netAsGText(*prefix.net, model, text, problem);
    delete prefix.net;
    prefix.net = nullptr;
    return ok;
}

namespace {

// The rows in the asked format, with the pairs when --pairs was given.
std::string rowsText(const ApplyOptions& o, const std::vector<EffectsRow>& rows, const PairTable& pairs) {
    const PairTable* shown = o.pairsGiven ? &pairs : nullptr;
    const std::string format = o.format;
    return format == "json" ? effectsJson(rows, shown) : effectsTable(rows, format == "csv", shown);
}

// The rows of an original above the explicit limit, from BDDs; pairs of rows are not decided there.
bool symbolicEffectsOutput(const ApplyOptions& o, const OriginalStates& states, const std::string& text,
                           const StgNet& net, const std::vector<AppliedReduction>& reductions, std::string& out) {
    SymbolicRun run;
    run.maxNodes = o.maxNodes;
    run.threads = threadsForJobs(o.jobs);
    std::vector<EffectsRow> rows;
    std::string problem;
    if (!symbolicEffects(text, net, reductions, run, rows, problem)) {
        reportError("%s: %s", o.path, problem.c_str());
        return false;
    }
    std::fprintf(stderr,
                 states.memoryBound ? "%s: the state graph does not fit in memory (more than %llu states): figures "
                                      "from BDDs; %u undecided (BDDs above %u nodes, --max-nodes)\n"
                                    : "%s: the state graph has more than %llu states (--max-states): figures from "
                                      "BDDs; %u undecided (BDDs above %u nodes, --max-nodes)\n",
                 o.path, static_cast<unsigned long long>(states.maxStates), run.undecided, o.maxNodes);
    if (o.sort) sortRows(rows, o.sort);
    PairTable pairs;
    pairs.among = std::min<uint32_t>(o.pairs, static_cast<uint32_t>(rows.size()));
    const std::string above = "the state graph has more than " + std::to_string(states.maxStates) + " states";
    for (uint32_t i = 0; i < pairs.among; i++)
        for (uint32_t j = i + 1; j < pairs.among; j++)
            if (pairs.checked(rows, i) && pairs.checked(rows, j)) pairs.pairs.push_back({i, j, {false, above}});
    out = rowsText(o, rows, pairs);
    return true;
}

}  // namespace

bool effectsOutput(const ApplyOptions& o, const std::string& text, const StgNet& net,
                   const std::vector<AppliedReduction>& reductions, std::string& out) {
    std::vector<uint32_t> order;
    if (o.sort && !sortedOrder({}, o.sort, order)) {
        reportError("option --sort needs states, conflicts or concurrency");
        return false;
    }
    OriginalStates states = exploreOriginal(net, o.maxStates);
    if (states.exploration == Exploration::TooLarge) return symbolicEffectsOutput(o, states, text, net, reductions, out);
    if (states.exploration != Exploration::Complete) {
        reportError(states.exploration == Exploration::Unsafe ? "%s: the net is not safe"
                                                              : "%s: the state graph has more than %llu states "
                                                                "(--max-states)",
                    o.path, static_cast<unsigned long long>(o.maxStates));
        return false;
    }
    Signals signals = signalsOf(net);
    StateCodes codes;
    std::string signal;
    if (!stateCodes(states.states.graph, signals, codes, signal)) {
        reportError("%s: the net is not consistent: no initial value of %s fits every transition of it", o.path,
                    signal.c_str());
        return false;
    }
    NetEffects before = effectsOf(states.states, codes, signals);
    auto reducedBy = [&](const std::vector<AppliedReduction>& chosen, StgNet& reduced) {
        std::vector<std::string> places;
        std::vector<Diagnostic> messages;
        parseGText(rewriteGText(text, net, chosen, places), "reduced", reduced, messages);
    };
    // Each row on its own: rows[i] is written by one thread only. A reduction costs about one pass over the states.
    const uint64_t work = states.states.graph.stateCount();
    std::vector<EffectsRow> rows(reductions.size());
    std::vector<char> aboveLimit(reductions.size(), false);
    runParallel(static_cast<uint32_t>(reductions.size()), threadsForJobs(o.jobs, work * reductions.size()),
                [&](uint32_t i, unsigned) {
                    const AppliedReduction& r = reductions[i];
                    StgNet reduced;
                    reducedBy({r}, reduced);
                    EffectsRow& row = rows[i];
                    row.reduction = r.text;
                    row.before = before;
                    ReducedStates after;
                    Exploration e = exploreReduced(net, states.states, reduced, o.maxStates, after);
                    row.afterKnown = e == Exploration::Complete;
                    aboveLimit[i] = e == Exploration::TooLarge;
                    if (row.afterKnown) row.after = effectsOf(after, codes, signals);
                    CheckOutcome outcome = checkReducedNet(net, states, reduced, delayedIn(net, reduced, {r}));
                    row.check = outcome.passed() ? "passes" : outcome.safe && !outcome.byStates ? "undecided" : "fails";
                });
    // The new place's token can give a reduced net more states than the original: those rows above the limit
    // take their figures and check from BDDs, as every row does when the original is above it.
    std::vector<uint32_t> onBdds;
    std::vector<AppliedReduction> large;
    for (uint32_t i = 0; i < rows.size(); i++)
        if (aboveLimit[i]) {
            onBdds.push_back(i);
            large.push_back(reductions[i]);
        }
    SymbolicRun run;
    run.maxNodes = o.maxNodes;
    run.threads = threadsForJobs(o.jobs);
    std::vector<EffectsRow> symbolicRows;
    std::string problem;  // the original's BDDs above the node limit: those rows stay undecided
    if (!large.empty() && symbolicEffects(text, net, large, run, symbolicRows, problem))
        for (uint32_t k = 0; k < onBdds.size(); k++) {
            EffectsRow& row = rows[onBdds[k]];
            row.afterKnown = symbolicRows[k].afterKnown;
            row.after = symbolicRows[k].after;
            row.check = symbolicRows[k].check;
        }
    // Rows and reductions in output order.
    order.resize(rows.size());
    for (uint32_t i = 0; i < order.size(); i++) order[i] = i;
    if (o.sort) {
        sortedOrder(rows, o.sort, order);
        std::vector<EffectsRow> sorted;
        for (uint32_t i : order) sorted.push_back(rows[i]);
        rows.swap(sorted);
    }
    PairTable pairs;
    if (o.pairsGiven) {
        pairs.among = std::min<uint32_t>(o.pairs, static_cast<uint32_t>(rows.size()));
        std::vector<uint32_t> checked;
        for (uint32_t i = 0; i < pairs.among; i++)
            if (pairs.checked(rows, i)) checked.push_back(i);
        const uint64_t count = uint64_t(checked.size()) * (checked.size() - (checked.empty() ? 0 : 1)) / 2;
        pairs.pairs = pairsWithProblems(checked, threadsForJobs(o.jobs, work * count), [&](uint32_t i, uint32_t j) {
            std::vector<AppliedReduction> two{reductions[order[i]], reductions[order[j]]};
            StgNet reduced;
            reducedBy(two, reduced);
            return checkJoint(net, states.states, reduced, delayedIn(net, reduced, two), o.maxStates);
        });
    }
    out = rowsText(o, rows, pairs);
    return true;
}

namespace {

// The check of the net reduced by the given reductions, its line on the error stream.
bool checkAndSay(const std::string& label, const std::string& text, const StgNet& original,
                 const OriginalStates& states, const std::vector<AppliedReduction>& reductions, size_t maxEvents) {
    std::string line;
    bool passed = checkApplied(label, text, original, states, reductions, maxEvents, line);
    std::fputs(line.c_str(), stderr);
    return passed;
}

}  // namespace

int runApply(int argc, char** argv) {
    ApplyCommand command = parseApplyCommand(argc, argv);
    switch (command.action) {
    case ApplyCommand::Usage:
        std::fputs(ApplyUsageText, stdout);
        flushStandardOutput();
        return 2;
    case ApplyCommand::Help:
        std::fputs(ApplyUsageText, stdout);
        return flushStandardOutput() ? 0 : 2;
    case ApplyCommand::Version:
        std::printf("vexil-apply %s\n", VEXIL_VERSION);
        return flushStandardOutput() ? 0 : 2;
    case ApplyCommand::Invalid:
    case ApplyCommand::Run:
        break;
    }
    installMemoryExhaustionHandler();
    std::signal(SIGXFSZ, SIG_IGN);  // a file-size limit is a write error
    if (command.action == ApplyCommand::Invalid) {
        reportError("%s", command.problem.c_str());
        return 2;
    }
    ApplyOptions& o = command.options;
    const char* input = o.prefix ? o.prefix : o.path;
    if (!input) {
        reportError("no STG given");
        return 2;
    }
    for (const char* output : {o.output, o.dot, o.png})
        if (output && !checkOutputPath(output, input)) return 2;
    if (!distinctFiles(o)) return 2;
    if (o.prefix) {
        std::string net, problem;
        if (netOfPrefixFile(o.prefix, net, problem)) return writeOutput(o.output, net) ? 0 : 2;
        reportError("%s: %s", o.prefix, problem.c_str());
        return 2;
    }

    std::string text;
    if (!readText(o.path, text)) return 2;
    StgNet net;
    if (!readNet(text, o.path, net)) return 2;
    if (o.from) {
        std::string lines;
        if (!readText(o.from, lines)) return 2;
        std::istringstream in(lines);
        for (std::string line; std::getline(in, line);)
            if (line.find_first_not_of(" \t\r") != std::string::npos) o.reductions.push_back(line);
    }
    if (o.reductions.empty()) {
        reportError("no reduction given");
        return 2;
    }
    std::vector<AppliedReduction> reductions;
    for (const std::string& line : o.reductions) {
        AppliedReduction r;
        std::string problem;
        if (parseReduction(line, net, r, problem)) reductions.push_back(r);
        else reportError("%s", problem.c_str());
    }
    if (ErrorLevel >= 2) return 2;

    if (o.effects) {
        std::string table;
        if (!effectsOutput(o, text, net, reductions, table)) return 2;
        return writeOutput(o.output, table) ? 0 : 2;
    }
    std::vector<std::string> places;
    std::string reducedText = rewriteGText(text, net, reductions, places);
    bool passed = true;
    if (o.check) {
        OriginalStates states = exploreOriginal(net, o.maxStates);
        SymbolicCheck bdds(net, o.maxNodes, static_cast<uint32_t>(reductions.size()));  // one place per reduction
        states.bdds = &bdds;
        if (reductions.size() > 1)
            for (const AppliedReduction& r : reductions)
                passed = checkAndSay(r.text, text, net, states, {r}, o.maxEvents) && passed;
        std::string all = reductions.size() > 1 ? "all " + std::to_string(reductions.size()) + " reductions"
                                                : reductions[0].text;
        passed = checkAndSay(all, text, net, states, reductions, o.maxEvents) && passed;
        if (ErrorLevel >= 2) return 2;
    }
    if (!writeOutput(o.output, reducedText)) return 2;
    if (o.dot || o.png) {
        StgNet reduced;
        std::vector<Diagnostic> messages;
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
