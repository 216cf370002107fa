#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "ApplyTestNets.h"
#include "PrefixChecks.h"
#include "PrefixFixture.h"
#include "TerminalScreen.h"
#include "apply/ApplyCommand.h"
#include "apply/ApplyRun.h"
#include "apply/EffectsJson.h"
#include "apply/EffectsTable.h"

// The --effects rows as they are done: the pieces, in order, are the bytes
// the whole output has; a reader of the standard output has the first rows
// long before the last; a terminal shows a progress line that leaves no trace.

namespace {

const std::string Apply = VEXIL_APPLY_BINARY;
const std::string Examples = std::string(VEXIL_SOURCE_DIR) + "/examples/";

// Every reduction of one transition by another, with and without a token:
// rows that pass, fail and are unsafe.
std::vector<AppliedReduction> singleReductions(const StgNet& net) {
    std::vector<AppliedReduction> all;
    for (uint32_t to = 0; to < net.transitions.size(); to++)
        for (uint32_t from = 0; from < net.transitions.size(); from++) {
            if (from == to || net.transitions[to][0] == 'i') continue;
            std::string line = net.transitions[from] + ((from + to) % 3 ? " --> " : " -1-> ") + net.transitions[to];
            AppliedReduction r;
            std::string problem;
            EXPECT_TRUE(parseReduction(line, net, r, problem)) << problem;
            all.push_back(r);
        }
    return all;
}

struct Streamed {
    std::string whole, pieces;
    std::vector<std::string> each;
};

Streamed streamed(const ApplyOptions& o, const std::string& text, const StgNet& net,
                  const std::vector<AppliedReduction>& reductions) {
    Streamed s;
    testing::internal::CaptureStderr();  // the BDD line
    EXPECT_TRUE(effectsOutput(o, text, net, reductions, s.whole));
    std::string rest;
    EXPECT_TRUE(effectsOutput(o, text, net, reductions, rest, [&s](const std::string& piece) {
        s.pieces += piece;
        s.each.push_back(piece);
    }));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(rest, "");
    return s;
}

TEST(EffectsStream, RowByRowTheBytesOfTheWholeOutput) {
    for (const char* name : {"call", "celement", "choice", "handshake", "pipeline", "sequencer"}) {
        const std::string text = readFile(Examples + name + ".g");
        StgNet net = netOf(text);
        std::vector<AppliedReduction> reductions = singleReductions(net);
        for (const char* format : {"table", "csv", "json"})
            for (bool explain : {false, true}) {
                SCOPED_TRACE(std::string(name) + " " + format + (explain ? " --explain" : ""));
                ApplyOptions o;
                o.format = format;
                o.explain = explain;
                o.jobs = 3;  // rows done out of order
                Streamed s = streamed(o, text, net, reductions);
                EXPECT_EQ(s.pieces, s.whole);
                // The head, then one piece per row, then the tail of JSON or the evidence after a table.
                ASSERT_GT(s.each.size(), reductions.size());
                for (size_t k = 1; k <= reductions.size(); k++) {
                    const std::string& row = s.each[k];
                    if (std::string(format) == "json") EXPECT_EQ(row.find(k == 1 ? "    {" : ",\n    {"), 0u) << row;
                    else EXPECT_EQ(std::count(row.begin(), row.end(), '\n'), 1) << row;
                }
                // A sort needs every row first: one piece.
                o.sort = "conflicts";
                s = streamed(o, text, net, reductions);
                EXPECT_EQ(s.pieces, s.whole);
                EXPECT_EQ(s.each.size(), 1u);
            }
    }
}

// Rows from BDDs, for the original above the limit or for the reduced nets
// above it alone, stream as well.
TEST(EffectsStream, RowsFromBddsToo) {
    StgNet net = netOf(CallElementText);
    std::vector<AppliedReduction> reductions = singleReductions(net);
    reductions.resize(40);
    for (uint64_t limit : {16, 17})
        for (const char* format : {"table", "json"}) {
            SCOPED_TRACE(std::to_string(limit) + " " + format);
            ApplyOptions o;
            o.format = format;
            o.explain = true;
            o.maxStates = limit;
            o.jobs = 3;
            Streamed s = streamed(o, CallElementText, net, reductions);
            EXPECT_EQ(s.pieces, s.whole);
            EXPECT_GT(s.each.size(), reductions.size() + 1);
        }
}

// The widths before the rows: a column after as wide as the figure before it
// and its header, so the table is the one written whole unless a figure after
// has more digits than the one before, which then pushes its line.
TEST(EffectsStream, ColumnWidthsFromTheFiguresBefore) {
    EffectsRow a{"{i.a+,O.b-} --> O.c+", {12, 3, 40}, {10, 1, 37}, true, Verdict::Passes};
    EffectsRow b{"i.a+ -1-> O.c+", {12, 3, 40}, {}, false, Verdict::Undecided};
    std::vector<size_t> width = boundedWidths(a.reduction.size(), a.before);
    EXPECT_EQ(effectsTableHead(width, false) + effectsTableRow(a, width, false) + effectsTableRow(b, width, false),
              effectsTable({a, b}, false));
    EXPECT_EQ(effectsTableHead(width, true) + effectsTableRow(a, width, true) + effectsTableRow(b, width, true),
              effectsTable({a, b}, true));
    EffectsRow more{"a --> b", {99999, 3, 40}, {100001, 1, 37}, true, Verdict::Passes};
    width = boundedWidths(more.reduction.size(), more.before);
    EXPECT_EQ(effectsTableHead(width, false) + effectsTableRow(more, width, false),
              "reduction  states  after  conflict codes  after  concurrent pairs  removed  check\n"
              "a --> b     99999  100001               3      1                40        3  passes\n");
}

// Sixteen independent handshakes, 65536 states: a row takes a while.
std::string wideNet() {
    std::string text = ".outputs";
    for (int i = 0; i < 16; i++) text += " a" + std::to_string(i);
    text += "\n.graph\n";
    for (int i = 0; i < 16; i++) text += "a" + std::to_string(i) + "+ a" + std::to_string(i) + "-\na" +
                                         std::to_string(i) + "- a" + std::to_string(i) + "+\n";
    text += ".marking {";
    for (int i = 0; i < 16; i++) text += " <a" + std::to_string(i) + "-,a" + std::to_string(i) + "+>";
    return text + " }\n.end\n";
}

// Through a pipe: the head and the first row come while the run goes on.
TEST(EffectsStream, ARowReachesThePipeBeforeTheRunEnds) {
    TempFile net(wideNet());
    std::string list;
    for (int k = 0; k < 64; k++) list += "O.a" + std::to_string(k % 16) + "- -1-> O.a" + std::to_string(k % 16) + "+\n";
    TempFile reductions(list);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    pid_t child = fork();
    if (child == 0) {
        dup2(ends[1], 1);
        close(ends[0]);
        close(ends[1]);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        execl(Apply.c_str(), Apply.c_str(), net.path(), "--effects", "--from", reductions.path(), "-j", "1",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ends[1]);
    std::string got;
    char buffer[4096];
    while (std::count(got.begin(), got.end(), '\n') < 2) {
        ssize_t n = read(ends[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got.append(buffer, static_cast<size_t>(n));
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the run had ended";
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    close(ends[0]);
    EXPECT_EQ(got.substr(0, got.find('\n', got.find('\n') + 1) + 1),
              "reduction           states  after  conflict codes  after  concurrent pairs  removed  check\n"
              "O.a0- -1-> O.a0+     65536  65536               0      0               480        0  passes\n");
}


// All a terminal receives from the run; the standard output goes there too
// unless toNull.
std::string onTerminal(const std::vector<std::string>& arguments, bool toNull, int& status) {
    int master = -1;
    pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child == 0) {
        if (toNull) dup2(open("/dev/null", O_WRONLY), 1);
        std::vector<char*> argv{const_cast<char*>(Apply.c_str())};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(Apply.c_str(), argv.data());
        _exit(127);
    }
    std::string bytes;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) bytes.append(buffer, static_cast<size_t>(n));
        else if (n < 0 && errno == EINTR) continue;
        else break;
    }
    close(master);
    waitpid(child, &status, 0);
    return bytes;
}

// The line counts the rows on a terminal and is gone at the end, also where
// the rows share the screen, and on the BDDs, whose workers are forked while
// it is shown; a file or a pipe never sees it.
TEST(EffectsStream, ProgressLineOnlyOnATerminalAndLeavingNoTrace) {
    TempFile net(wideNet());
    std::string list;
    for (int k = 0; k < 6; k++) list += "O.a" + std::to_string(k) + "- -1-> O.a" + std::to_string(k) + "+\n";
    TempFile reductions(list);
    for (const char* limit : {"1000000", "5"}) {
        SCOPED_TRACE(limit);
        const std::vector<std::string> args{net.path(), "--effects", "--from", reductions.path(), "-j", "2",
                                            "--max-states", limit};
        RunResult plain = runProgram(Apply, args);
        EXPECT_EQ(plain.status, 0);
        EXPECT_EQ(plain.err.find('\x1b'), std::string::npos) << plain.err;
        EXPECT_EQ(plain.err.find("effects:"), std::string::npos) << plain.err;
        int status = -1;
        std::string alone = onTerminal(args, true, status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_NE(alone.find("effects: 0/6 rows"), std::string::npos) << alone;
        EXPECT_EQ(screen(alone), plain.err + "\n");
        std::string shared = onTerminal(args, false, status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_NE(shared.find("effects: "), std::string::npos) << shared;
        EXPECT_EQ(screen(shared), plain.out + plain.err + "\n");
    }
}

}  // namespace
