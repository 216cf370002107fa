/*
 * Runs vexil-apply from its arguments to its exit status. With --net, runApply only writes the net
 * of a prefix file; otherwise it reads the STG and the reductions and goes on to the goal search,
 * the effects, or the rewritten STG with its checks and drawings. Reduced nets are built in memory
 * from the original net by withPlaces. Effects are counted on state graphs, and on BDDs where a
 * graph exceeds --max-states. An error is reported on the way and ends in status 2; a failed check
 * of the rewritten STG gives 1.
 */
#include "apply/ApplyRun.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include <sys/stat.h>

#include "apply/ApplyCommand.h"
#include "apply/ConflictEvidence.h"
#include "apply/DotGraph.h"
#include "apply/EffectsJson.h"
#include "apply/EffectsTable.h"
#include "apply/GRewrite.h"
#include "apply/GoalReport.h"
#include "apply/GoalSearch.h"
#include "apply/NetConsistency.h"
#include "apply/NetText.h"
#include "apply/Plot.h"
#include "apply/ReductionPairs.h"
#include "apply/SetEffects.h"
#include "apply/SignalCodes.h"
#include "apply/SymbolicCheck.h"
#include "apply/SymbolicEffects.h"
#include "apply/UnsafeWitness.h"
#include "model/PrefixReader.h"
#include "report/ErrorStream.h"
#include "report/Messages.h"
#include "report/ShownText.h"
#include "report/ProgressLine.h"
#include "unfold/GReader.h"
#include "util/OutputFile.h"
#include "util/StandardInput.h"
#include "util/ThreadPool.h"

namespace {

// The bytes of a file, or of the standard input for "-"; false after reporting why not.
bool readText(const char* path, std::string& text) {
    std::ostringstream buffer;
    std::string reason;
    if (std::strcmp(path, "-") == 0) {
        if (!standardInputReadable(reason)) {
            reportError("cannot read -: %s", reason.c_str());
            return false;
        }
        buffer << std::cin.rdbuf();
    } else {
        struct stat info;
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            reportError("cannot open %s for input", path);
            return false;
        }
        // Opening a directory for reading can succeed, and reading it then gives no bytes, which
        // would look like an empty text; stat tells the two apart.
        if (stat(path, &info) == 0 && S_ISDIR(info.st_mode)) {
            reportError("cannot read %s: it is a directory", path);
            return false;
        }
        // An empty file makes this insertion set failbit on buffer; that is not treated as an
        // error, and str() below gives the empty string.
        buffer << in.rdbuf();
    }
    text = buffer.str();
    return true;
}

// A null path means the standard output. fwrite may leave bytes in the stdio buffer, so a full
// count is no proof that they arrived: the result comes from the flush.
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
    // The order matters for the message: j is above i in the loops below, so the file named as not
    // writable is an output and never --from, which is row 0.
    const std::pair<const char*, const char*> files[] = {
        {"--from", o.from}, {"-o", o.output}, {"--dot", o.dot}, {"--png", o.png}, {"--plot", o.plot}};
    const size_t n = sizeof files / sizeof files[0];
    // Five roles make 4 + 3 + 2 + 1 = 10 pairs. Roles not given are null and skipped, and a first
    // name of "-" is passed over, since for --from it means the standard input and not a file.
    for (size_t i = 0; i < n; i++)
        for (size_t j = i + 1; j < n; j++)
            if (files[i].second && files[j].second && std::strcmp(files[i].second, "-") != 0 &&
                sameFile(files[i].second, files[j].second)) {
                reportError("cannot write %s: it is also the file of %s", files[j].second, files[i].first);
                return false;
            }
    bool fromInput = o.from && std::strcmp(o.from, "-") == 0;
    if (fromInput && !o.prefix && o.path && std::strcmp(o.path, "-") == 0) {
        reportError("cannot read - twice: the STG and --from both name the standard input");
        return false;
    }
    // "--from -" reads the standard input: an output must not replace the file it reads.
    for (size_t j = 1; j < 4 && fromInput; j++)
        if (files[j].second && isStandardInputFile(files[j].second)) {
            reportError("cannot write %s: it is also the file of --from", files[j].second);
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

// Builds the net with all the given reductions at once and checks it against the original's
// states. line is filled whether the check passes or not, newline included, and nothing is printed
// here: the caller decides where it goes.
bool checkApplied(const std::string& label, const std::string& text, const StgNet& original,
                  const OriginalStates& states, const std::vector<AppliedReduction>& reductions, size_t maxEvents,
                  std::string& line) {
    StgNet reduced = withPlaces(original, rewriteFrame(text, original), reductions);
    std::vector<uint32_t> delayed = delayedIn(original, reduced, reductions);
    CheckOutcome outcome = checkReducedNet(original, states, reduced, delayed, maxEvents);
    witnessUnsafe(original, states, reduced, outcome);
    line = label + ": " + describeOutcome(reduced, delayed, outcome) + "\n";
    return outcome.passed();
}

bool netOfPrefixFile(const char* path, std::string& text, std::string& problem) {
    Prefix prefix;
    readPrefixFile(prefix, path);
    std::string model = path;
    // Without a slash rfind gives npos, and npos + 1 is 0, so the whole name is kept.
    // runs/ring.mci becomes ring; a file named just .mci keeps its name, as the size test asks for
    // more than the suffix.
    model = model.substr(model.rfind('/') + 1);
    if (model.size() > 4 && model.compare(model.size() - 4, 4, ".mci") == 0) model.erase(model.size() - 4);
    bool ok = netAsGText(*prefix.net, model, text, problem);
    // The text is complete, so the net can go. The pointer is cleared with it, so that prefix does
    // not leave the function holding the address of a deleted net.
    delete prefix.net;
    prefix.net = nullptr;
    return ok;
}

namespace {

const ProgressStage RowsStage = {"effects", "rows", true, nullptr, nullptr, true};
const ProgressStage PairsStage = {"pairs", "pairs checked", true, nullptr, nullptr, true};

// The rows in the asked format, with the pairs when --pairs was given and the evidence when --explain was.
std::string rowsText(const ApplyOptions& o, const std::vector<EffectsRow>& rows, const PairTable& pairs,
                     const ConflictsExplained* explained) {
    const PairTable* shown = o.pairsGiven ? &pairs : nullptr;
    const std::string format = o.format;
    if (format == "json") return effectsJson(rows, shown, explained);
    std::string text = effectsTable(rows, format == "csv", shown);
    if (shown && pairs.figured && format == "table") {
        std::vector<EffectsRow> both;
        // p holds row numbers in output order, counted from 0, and the name counts from 1: rows 0
        // and 2 become "1 + 3". Copying the first row brings along the figures before, which are
        // the same for both rows; the figures after come from the joint check.
        for (const RowPair& p : pairs.compatible) {
            EffectsRow r = rows[p.first];
            r.reduction = std::to_string(p.first + 1) + " + " + std::to_string(p.second + 1);
            r.after = p.verdict.after;
            r.check = Verdict::Passes;
            both.push_back(r);
        }
        text += "\npairs applied together:\n" + (both.empty() ? std::string("none\n") : effectsTable(both, false));
    }
    return explained ? text + explanationText(rows, *explained) : text;
}

// The rows drawn with --plot; false after an error reported.
bool plotted(const ApplyOptions& o, const std::vector<EffectsRow>& rows) {
    std::string problem;
    if (!o.plot || plotChoice(rows, nullptr, o.plot, problem)) return true;
    if (!problem.empty()) reportError("%s", problem.c_str());
    return false;
}

CountRule countRule(const ApplyOptions& o) { return o.stable ? CountRule::Stable : CountRule::Every; }

// The reduction column of the row of --together.
std::string togetherName(const std::vector<AppliedReduction>& reductions) {
    return "all " + std::to_string(reductions.size()) + " together";
}

size_t longestOf(const std::vector<AppliedReduction>& reductions) {
    size_t longest = 0;
    for (const AppliedReduction& r : reductions) longest = std::max(longest, r.text.size());
    return longest;
}

// The rows of an original above the explicit limit, from BDDs; pairs of rows are not decided there, nor the
// sequences of the codes in conflict.
bool symbolicEffectsOutput(const ApplyOptions& o, const OriginalStates& states, const std::string& text,
                           const StgNet& net, const std::vector<AppliedReduction>& reductions, std::string& out,
                           const TextSink& sink, std::unique_ptr<ProgressLine>& progress) {
    SymbolicRun run;
    run.maxNodes = o.maxNodes;
    run.threads = threadsForJobs(o.jobs);
    run.rule = countRule(o);
    std::vector<EffectsRow> rows;
    ConflictsExplained explained;
    explained.labels = &net.transitions;
    const ConflictsExplained* explaining = o.explain ? &explained : nullptr;
    const bool streaming = sink && !o.sort && !o.pairsGiven && !o.plot && !o.together;  // those need every row
    EffectsStream stream(rows, static_cast<uint32_t>(reductions.size()), o.format, sink, explaining);
    run.progress = progress.get();
    // The stream's start needs the original's figures, which exist only once the run has begun, so
    // it is opened from this callback.
    run.started = [&](const NetEffects& before) {
        if (streaming) stream.start(longestOf(reductions), before);
        if (progress) progress->startStage(RowsStage, static_cast<uint32_t>(reductions.size()), 0);
    };
    run.rowDone = [&](uint32_t i, const EffectsRow&) {
        if (progress) progress->stepDone(0);
        if (streaming) stream.done(i);
    };
    std::string problem;
    // One set per reduction and, with --together, a last one of them all: reductions a and b give
    // {a}, {b}, {a, b}. The last row is taken off again below, so that sorting and pairing see the
    // single reductions only.
    std::vector<std::vector<AppliedReduction>> sets;
    for (const AppliedReduction& r : reductions) sets.push_back({r});
    if (o.together) sets.push_back(reductions);
    if (!symbolicSetEffects(text, net, sets, run, rows, problem)) {
        reportError("%s: %s", o.path, problem.c_str());
        return false;
    }
    EffectsRow all;
    if (o.together) {
        all = rows.back();
        all.reduction = togetherName(reductions);
        rows.pop_back();
    }
    if (streaming) stream.finish();
    // Ends the progress line before the message goes to the same error stream. progress is the
    // caller's pointer, passed by reference for this.
    progress.reset();
    std::fprintf(stderr,
                 states.memoryBound ? "%s: the state graph does not fit in memory (more than %llu states): figures "
                                      "from BDDs; %u undecided (BDDs above %u nodes, --max-nodes)\n"
                                    : "%s: the state graph has more than %llu states (--max-states): figures from "
                                      "BDDs; %u undecided (BDDs above %u nodes, --max-nodes)\n",
                 o.path, static_cast<unsigned long long>(states.maxStates), run.undecided, o.maxNodes);
    if (streaming) return true;
    if (o.sort) sortRows(rows, o.sort);
    PairTable pairs;
    pairs.among = std::min<uint32_t>(o.pairs, static_cast<uint32_t>(rows.size()));
    const std::string above = "the state graph has more than " + std::to_string(states.maxStates) + " states";
    // Each two rows that checked accepts get an entry with the reason why no joint check was made.
    // With --pairs 3 and rows 0 and 2 accepted there is one entry, (0, 2); without --pairs among
    // is 0 and there is none.
    for (uint32_t i = 0; i < pairs.among; i++)
        for (uint32_t j = i + 1; j < pairs.among; j++)
            if (pairs.checked(rows, i) && pairs.checked(rows, j)) pairs.pairs.push_back({i, j, {false, above, false, NetEffects()}});
    if (o.together) rows.push_back(all);  // last, after the sort, and never paired
    out = rowsText(o, rows, pairs, explaining);
    if (!plotted(o, rows)) return false;
    if (sink) {
        sink(out);
        out.clear();
    }
    return true;
}

}  // namespace

// Takes the explicit path when the original's state graph fits the limit and hands over to
// symbolicEffectsOutput when it does not. On the explicit path a row whose own reduced net is too
// large is done on BDDs afterwards. Without a sink the text is returned in out; with one it goes
// to sink, row by row or whole.
bool effectsOutput(const ApplyOptions& o, const std::string& text, const StgNet& net,
                   const std::vector<AppliedReduction>& reductions, std::string& out, const TextSink& sink) {
    std::vector<uint32_t> order;
    // Sorting no rows tests the key, so a wrong one is reported before the state graph is
    // explored.
    if (o.sort && !sortedOrder({}, o.sort, order)) {
        reportError("option --sort needs states, conflicts or concurrency");
        return false;
    }
    // May be null, hence the tests before each use.
    std::unique_ptr<ProgressLine> progress(o.progress ? ProgressLine::onTerminal() : nullptr);
    OriginalStates states = exploreOriginal(net, o.maxStates);
    if (states.exploration == Exploration::TooLarge)
        return symbolicEffectsOutput(o, states, text, net, reductions, out, sink, progress);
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
    NetEffects before = effectsOf(states.states, codes, signals, countRule(o));
    ConflictsExplained explained;
    explained.labels = &net.transitions;
    explained.known = true;
    if (o.explain) explained.before = codeConflicts(states.states, codes, signals);
    const ConflictsExplained* explaining = o.explain ? &explained : nullptr;
    // Built once and read by all the threads below, as the text and the original net are the same
    // for each row.
    const RewriteFrame frame = rewriteFrame(text, net);
    // Each row on its own: rows[i] is written by one thread only. A reduction costs about one pass over the states.
    const uint64_t work = states.states.graph.stateCount();
    // Sized before the threads start: growing the vector while they write would move the rows
    // under them.
    std::vector<EffectsRow> rows(reductions.size());
    // char and not bool: vector<bool> packs several flags into a word, and two threads writing
    // neighbouring flags would race.
    std::vector<char> aboveLimit(reductions.size(), false);
    // Without a sort or pairs, which need every row first, each row goes out once it and those before it are done.
    const bool streaming = sink && !o.sort && !o.pairsGiven && !o.plot && !o.together;  // those need every row
    EffectsStream stream(rows, static_cast<uint32_t>(reductions.size()), o.format, sink, explaining);
    if (streaming) stream.start(longestOf(reductions), before);
    if (progress) progress->startStage(RowsStage, static_cast<uint32_t>(reductions.size()), 0);
    // The row of the net with every reduction of chosen; false when its graph is above the limit.
    auto rowOf = [&](const std::vector<AppliedReduction>& chosen, EffectsRow& row) {
        StgNet reduced = withPlaces(net, frame, chosen);
        // Set first, so that the row has it even if the graph turns out too large; the BDD results
        // copied in later do not include it.
        row.before = before;
        ReducedStates after;
        Exploration e = exploreReduced(net, states.states, reduced, o.maxStates, after);
        row.afterKnown = e == Exploration::Complete;
        if (row.afterKnown) row.after = effectsOf(after, codes, signals, countRule(o));
        if (row.afterKnown && o.explain) {
            row.conflictsAfter = codeConflicts(after, codes, signals);
            row.explained = true;
        }
        // Made for a graph above the limit too. The BDD run replaces this verdict; if that run
        // fails, the row keeps it.
        CheckOutcome outcome = checkReducedNet(net, states, reduced, delayedIn(net, reduced, chosen));
        row.check = verdictOf(outcome);
        // TooLarge alone asks for BDDs. Another incomplete exploration, such as that of an unsafe
        // net, returns true: its figures stay unknown and row.check holds the verdict.
        return e != Exploration::TooLarge;
    };
    // The second argument of threadsForJobs estimates the whole work in states, 8 reductions over
    // 1000 states being 8000. The code after this call reads rows and aboveLimit without a lock,
    // so it relies on every row being finished when runParallel returns.
    runParallel(static_cast<uint32_t>(reductions.size()), threadsForJobs(o.jobs, work * reductions.size()),
                [&](uint32_t i, unsigned) {
                    rows[i].reduction = reductions[i].text;
                    aboveLimit[i] = !rowOf({reductions[i]}, rows[i]);
                    // Leaves without a stepDone, which the BDD pass makes for this row, so each
                    // row is counted once.
                    if (aboveLimit[i]) return;  // done on the BDDs below
                    if (progress) progress->stepDone(0);
                    if (streaming) stream.done(i);
                });
    // The new place's token can give a reduced net more states than the original: those rows above the limit
    // take their figures and check from BDDs, as every row does when the original is above it.
    std::vector<uint32_t> onBdds;
    std::vector<AppliedReduction> large;
    for (uint32_t i = 0; i < rows.size(); i++)
        if (aboveLimit[i]) {
            // Maps a position in large to its row: with rows 2 and 5 above the limit, large[1] is
            // the reduction of row 5 and onBdds[1] is 5.
            onBdds.push_back(i);
            large.push_back(reductions[i]);
        }
    SymbolicRun run;
    run.maxNodes = o.maxNodes;
    run.threads = threadsForJobs(o.jobs);
    run.rule = countRule(o);
    run.progress = progress.get();
    run.rowDone = [&](uint32_t k, const EffectsRow& done) {
        EffectsRow& row = rows[onBdds[k]];
        row.afterKnown = done.afterKnown;
        row.after = done.after;
        row.check = done.check;
        if (progress) progress->stepDone(0);
        if (streaming) stream.done(onBdds[k]);
    };
    std::vector<EffectsRow> symbolicRows;
    std::string problem;  // the original's BDDs above the node limit: those rows stay undecided
    // On failure the rows are still marked as done: the stream sends a row only after all those
    // before it, so one left pending would hold back the rest.
    if (!large.empty() && !symbolicEffects(text, net, large, run, symbolicRows, problem))
        for (uint32_t i : onBdds) {
            if (progress) progress->stepDone(0);
            if (streaming) stream.done(i);
        }
    if (streaming) {
        stream.finish();
        return true;
    }
    EffectsRow all;  // --together: every reduction applied at once, from BDDs when its graph is above the limit
    all.reduction = togetherName(reductions);
    if (o.together && !rowOf(reductions, all)) {
        SymbolicRun alone;
        alone.maxNodes = o.maxNodes;
        alone.threads = threadsForJobs(o.jobs);
        alone.rule = countRule(o);
        std::vector<EffectsRow> one;
        // The extra braces make one set of all the reductions, so one has a single row, where
        // symbolicEffects would give a row per reduction.
        if (symbolicSetEffects(text, net, {reductions}, alone, one, problem)) {
            all.afterKnown = one[0].afterKnown;
            all.after = one[0].after;
            all.check = one[0].check;
        }
    }
    // Rows and reductions in output order.
    order.resize(rows.size());
    // The identity, so that order[i] names the reduction of output row i with or without a sort.
    // After a sort with order {2, 0, 1}, row 0 is reductions[2]; reductions itself is never
    // reordered.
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
        // n * (n - 1) / 2 pairs, taken in 64 bits: 100000 rows give 4999950000. The inner test
        // keeps an empty list from computing 0 - 1 in an unsigned type, and the progress total
        // below is capped at what 32 bits hold.
        const uint64_t count = uint64_t(checked.size()) * (checked.size() - (checked.empty() ? 0 : 1)) / 2;
        if (progress) progress->startStage(PairsStage, static_cast<uint32_t>(std::min<uint64_t>(count, UINT32_MAX)), 0);
        pairs.pairs = pairsWithProblems(checked, threadsForJobs(o.jobs, work * count), [&](uint32_t i, uint32_t j) {
            // i and j are output rows, so they go through order to reach the reductions, which are
            // still in the order given.
            std::vector<AppliedReduction> two{reductions[order[i]], reductions[order[j]]};
            StgNet reduced = withPlaces(net, frame, two);
            JointVerdict verdict = checkJoint(net, states.states, reduced, delayedIn(net, reduced, two), o.maxStates);
            ReducedStates after;
            // A second exploration, so it is made just for a pair without a problem and just when
            // --together asks for its figures.
            if (o.together && verdict.problem.empty() &&
                exploreReduced(net, states.states, reduced, o.maxStates, after) == Exploration::Complete) {
                verdict.after = effectsOf(after, codes, signals, countRule(o));
                verdict.figured = true;
            }
            if (progress) progress->stepDone(0);
            return verdict;
        }, o.together ? &pairs.compatible : nullptr);
        pairs.figured = o.together;
    }
    if (o.together) rows.push_back(all);  // last, after the sort, and never paired
    progress.reset();
    out = rowsText(o, rows, pairs, explaining);
    if (!plotted(o, rows)) return false;
    if (sink) {
        sink(out);
        out.clear();
    }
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

// --dot and --png of the reduced STG; false after an error reported.
bool writeDrawings(const ApplyOptions& o, const std::string& text, const StgNet& net,
                   const std::vector<AppliedReduction>& reductions, const std::vector<std::string>& places) {
    if (!o.dot && !o.png) return true;
    StgNet reduced = withPlaces(net, rewriteFrame(text, net), reductions);
    // One graph text serves both outputs. The --dot file is written before the rendering, so it is
    // there even when the picture cannot be made.
    std::string graph = dotGraph(reduced, o.path, places);
    if (o.dot && !writeOutput(o.dot, graph)) return false;
    std::string problem;
    std::vector<unsigned char> png;
    if (o.png && !renderPng(graph, o.png, png, problem)) {
        reportError("%s", problem.c_str());
        return false;
    }
    return !o.png || writeOutputFile(o.png, png);
}

// Sets kept after each step when the figures come from BDDs and --beam was not given; --beam 32
// typed out keeps 32.
const uint32_t SymbolicBeam = 4;

// --goal: the search, its steps on the standard output, the reduced STG to -o
// and its drawings. Returns the exit status.
int goalOutput(const ApplyOptions& o, const std::string& text, const StgNet& net,
               const std::vector<AppliedReduction>& given) {
    EffectsBase base;
    bool above = false;
    std::string problem;
    // A false result with above set is no error: the original exceeds --max-states and the search
    // goes on with BDDs.
    if (!prepareEffects(net, text, o.maxStates, countRule(o), base, above, problem) && !above) {
        reportError("%s: %s", o.path, problem.c_str());
        return 2;
    }
    if (above) {  // figures and checks from BDDs, the original's first
        base.symbolic = true;
        base.maxNodes = o.maxNodes;
        base.threads = threadsForJobs(o.jobs);
        SymbolicRun run;
        run.maxNodes = o.maxNodes;
        run.rule = base.rule;
        std::vector<EffectsRow> none;
        // An empty list of sets: the run is made for the original's figures alone, which it leaves
        // in run.before.
        if (!symbolicSetEffects(text, net, {}, run, none, problem)) {
            reportError("%s: %s", o.path, problem.c_str());
            return 2;
        }
        base.before = run.before;
        std::fprintf(stderr, "%s: the state graph has more than %llu states (--max-states): figures from BDDs\n",
                     o.path, static_cast<unsigned long long>(o.maxStates));
    }
    GoalSettings settings;
    settings.goal = std::strcmp(o.goal, "states") == 0 ? Goal::States : Goal::Conflicts;
    // A set costs seconds of BDDs where a state graph takes milliseconds: a narrower beam unless one is given.
    settings.beam = o.beamGiven || !base.symbolic ? o.beam : SymbolicBeam;
    settings.maxReductions = o.maxReductions;
    settings.jobs = o.jobs;
    settings.maxEvents = o.maxEvents;
    GoalOutcome outcome;
    if (!searchGoal(base, given, settings, outcome, problem)) {
        reportError("%s: %s", o.path, problem.c_str());
        return 2;
    }
    std::fprintf(stderr, "%s: goal search: %llu sets evaluated, %llu checked\n", o.path,
                 static_cast<unsigned long long>(outcome.evaluated), static_cast<unsigned long long>(outcome.checked));
    std::vector<AppliedReduction> chosen;
    // The steps in order make up the set found; when there are none, chosen is empty and the text
    // below has no added place.
    for (const GoalStep& s : outcome.steps) chosen.push_back(s.added);
    std::vector<std::string> places;
    const std::string reducedText = rewriteGText(text, net, chosen, places);
    std::vector<EffectsRow> path;
    for (const GoalStep& s : outcome.steps) path.push_back(s.row);
    if (o.plot && !plotChoice(outcome.sets, &path, o.plot, problem)) {
        if (!problem.empty()) reportError("%s", problem.c_str());
        return 2;
    }
    if (!writeOutput(nullptr, goalText(settings, outcome, o.format, net.transitions))) return 2;
    // Without -o the reduced STG is not written at all, as the standard output has the steps; in
    // the plain mode of runApply a missing -o means the standard output.
    if (o.output && !writeOutput(o.output, reducedText)) return 2;
    return writeDrawings(o, text, net, chosen, places) ? 0 : 2;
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
    // Left alone, the signal would end the process; ignored, the write fails with EFBIG and can be
    // reported with status 2.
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
    // Tested before the input is read, so that an unusable output path does not cost a long run
    // first.
    for (const char* output : {o.output, o.dot, o.png, o.plot})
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
        uint32_t number = 0;
        // number counts blank lines too and starts at 1, as editors do. Blank lines are skipped, a
        // lone carriage return included; the lines kept come after the reductions from the command
        // line.
        for (std::string line; std::getline(in, line);) {
            int control = firstControlCharacter(line, true);
            number++;
            if (control >= 0)
                reportError("%s:%u: control character 0x%02x in a reduction: names are printable text", o.from, number,
                            control);
            else if (line.find_first_not_of(" \t\r") != std::string::npos) o.reductions.push_back(line);
        }
        if (ErrorLevel >= 2) return 2;
    }
    // An empty list from --from, as vexil writes it for a net without reductions: a table without rows.
    if (o.reductions.empty() && o.from && o.effects) {
        std::string table;
        if (!effectsOutput(o, text, net, {}, table)) return 2;
        return writeOutput(o.output, table) ? 0 : 2;
    }
    if (o.reductions.empty() && !o.goal) {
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

    if (o.goal) return goalOutput(o, text, net, reductions);
    if (o.effects) {
        // To the standard output as the rows are done; a file is written whole at the end.
        o.progress = true;
        bool written = true;
        TextSink toStandardOutput = [&written](const std::string& piece) {
            // The write stands before the && so that it is tried for each piece; one failure
            // leaves written false to the end.
            written = writeBesideProgress(stdout, piece) && written;
        };
        std::string table;
        if (!effectsOutput(o, text, net, reductions, table, o.output ? TextSink() : toStandardOutput)) return 2;
        if (o.output) return writeOutput(o.output, table) ? 0 : 2;
        if (written) return flushStandardOutput() ? 0 : 2;
        reportError("cannot write the standard output");
        return 2;
    }
    std::vector<std::string> places;
    std::string reducedText = rewriteGText(text, net, reductions, places);
    bool passed = true;
    if (o.check) {
        std::string signal = inconsistentSignal(net, o.maxEvents);
        if (!signal.empty()) {
            // A warning and not an error: the checks below still run and the STG can still be
            // written, but the status can no longer be 0.
            reportWarning("%s: the net is not consistent: no initial value of %s fits every transition of it", o.path,
                          signal.c_str());
            passed = false;
        }
        OriginalStates states = exploreOriginal(net, o.maxStates);
        SymbolicCheck bdds(net, o.maxNodes, static_cast<uint32_t>(reductions.size()));  // one place per reduction
        // states keeps a pointer to bdds, so bdds has to live through the checks below, which
        // share it.
        states.bdds = &bdds;
        // Each reduction alone, then all together: three give four lines. The call stands before
        // && passed, so that a failure does not skip the checks after it. A single reduction is
        // checked once, under its own text.
        if (reductions.size() > 1)
            for (const AppliedReduction& r : reductions)
                passed = checkAndSay(r.text, text, net, states, {r}, o.maxEvents) && passed;
        std::string all = reductions.size() > 1 ? "all " + std::to_string(reductions.size()) + " reductions"
                                                : reductions[0].text;
        passed = checkAndSay(all, text, net, states, reductions, o.maxEvents) && passed;
        if (ErrorLevel >= 2) return 2;
    }
    // A failed check does not hold back the STG; it only turns the status to 1.
    if (!writeOutput(o.output, reducedText) || !writeDrawings(o, text, net, reductions, places)) return 2;
    return passed ? 0 : 1;
}
