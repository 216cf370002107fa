// Times the stages of vexil's computation on one prefix file, once with each SAT
// engine (1 MiniSat, 2 CaDiCaL), and checks that both give the same records.
//
// Usage: stages_bench [--header] [--records FILE] [--min-seconds S] prefix.mci
//
// Prints one CSV row (--header: the column names first). The stages are those
// of findValidReductions: reading (loadPrefix with the labels), relation, the
// searches (with the sort) and the deadlock filter. Each engine's computation is
// repeated until it has taken S seconds in all (default 0.2) and the stage times
// are means; counts, records and peak memory come from the first run. Reading
// and the relation, too short to time once, are also timed apart, repeated for S
// seconds. The computation prints nothing but its warnings and errors; its
// searches build the XOR trees that a run printing their figures builds.
// --records writes engine 1's records, one printed line each, as vexil prints
// them. Records that only one engine gives are listed on stderr after "stages: ".

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "report/Messages.h"
#include "reduce/FindReductions.h"

namespace {

struct StageRun {
    uint32_t conditions = 0, events = 0, cutOffs = 0, transitions = 0, edges = 0;
    uint32_t searched = 0, beforeFilter = 0, afterFilter = 0;
    int errorLevel = 0;
    double read = 0, relation = 0, searches = 0, filter = 0;  // seconds
    long peakKB = -1;
    std::vector<std::string> records;

    double sat() const { return searches + filter; }
    double total() const { return read + relation + searches + filter; }
};

// Peak resident memory since the last reset, from the kernel's high-water mark.
// The reset returns freed heap to the system first, so that one engine's peak
// does not carry over to the next.
void resetPeakMemory() {
    malloc_trim(0);
    int fd = open("/proc/self/clear_refs", O_WRONLY);
    if (fd < 0) return;
    if (write(fd, "5", 1) != 1) std::fprintf(stderr, "stages: peak memory not reset\n");
    close(fd);
}

long peakMemoryKB() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::strtol(line + 6, nullptr, 10);
    std::fclose(status);
    return kb;
}

class Stopwatch {
public:
    // Seconds since the previous lap.
    double lap() {
        auto now = std::chrono::steady_clock::now();
        double seconds = std::chrono::duration<double>(now - last).count();
        last = now;
        return seconds;
    }

private:
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
};

// Asks for every search's tree figures, as vexil's statistics lines do, so
// that the searches stage holds the trees of a default run.
class TreeMeasurer : public ReductionMonitor {
public:
    void searchEncoded(const Transition*, XorTreeFigures& figures) override { figures.weights(); }
};

// The computation of findValidReductions, stage by stage.
StageRun runStages(const char* path, unsigned solverNumber) {
    StageRun run;
    Stopwatch clock;
    Prefix* prefix = loadPrefix(path);
    run.read = clock.lap();
    run.conditions = prefix->conditionCount();
    run.events = prefix->eventCount();
    for (uint32_t i = 0; i < prefix->eventCount(); i++)
        if (prefix->event(i)->isCutOff()) run.cutOffs++;
    run.transitions = prefix->net->transitionCount();
    if (ErrorLevel < 2) {
        clock.lap();
        CausalIndex index(*prefix);
        ConcurrencyRelation* relation = new ConcurrencyRelation(index);
        run.relation = clock.lap();
        run.edges = relation->edgeCount();

        BitSet dead;
        deadTransitions(*prefix, dead);
        ReductionSettings settings;
        settings.solverNumber = solverNumber;
        TreeMeasurer measurer;
        settings.monitor = &measurer;
        ReductionLists result;
        run.searched = searchDelayableTransitions(index, *relation, dead, result, settings);
        delete relation;
        run.searches = clock.lap();
        run.beforeFilter = recordCount(result);

        filterDeadlocks(*prefix, index, result, settings);
        run.filter = clock.lap();
        run.afterFilter = recordCount(result);
        for (const ReductionList* list : result)
            for (uint32_t k = 0; k < list->count(); k++) run.records.push_back(toText(*prefix->net, *list, k));
        result.clearOwned();
    }
    run.errorLevel = ErrorLevel;
    delete prefix->net;
    delete prefix;
    return run;
}

// The first run in full, then repeats until minSeconds have passed; stage
// times become means over all runs.
StageRun measure(const char* path, unsigned solverNumber, double minSeconds, uint32_t& runs) {
    resetPeakMemory();
    StageRun first = runStages(path, solverNumber);
    first.peakKB = peakMemoryKB();
    StageRun sum = first;
    runs = 1;
    while (first.errorLevel < 2 && sum.total() < minSeconds) {
        StageRun again = runStages(path, solverNumber);
        sum.read += again.read;
        sum.relation += again.relation;
        sum.searches += again.searches;
        sum.filter += again.filter;
        runs++;
    }
    first.read = sum.read / runs;
    first.relation = sum.relation / runs;
    first.searches = sum.searches / runs;
    first.filter = sum.filter / runs;
    return first;
}

// Reading and the relation do not depend on the engine and take little time
// even on large inputs, so they are timed alone, repeated for minSeconds.
void timeCheapStages(const char* path, double minSeconds, double& read, double& relation) {
    double readSum = 0, relationSum = 0;
    uint32_t runs = 0;
    do {
        Stopwatch clock;
        Prefix* prefix = loadPrefix(path);
        readSum += clock.lap();
        if (ErrorLevel < 2) {
            clock.lap();
            CausalIndex index(*prefix);
            delete new ConcurrencyRelation(index);
            relationSum += clock.lap();
        }
        delete prefix->net;
        delete prefix;
        runs++;
    } while (readSum + relationSum < minSeconds);
    read = readSum / runs;
    relation = relationSum / runs;
}

// Lines that occur in one list more often than in the other.
std::vector<std::string> onlyIn(std::vector<std::string> a, std::vector<std::string> b) {
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    std::vector<std::string> out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

const char* const Header =
    "input,conditions,events,cutoffs,transitions,relation_edges,searched,before_filter,after_filter,"
    "error_level,read_s,relation_s,searches_s,filter_s,total_s,peak_kb,runs,"
    "e2_searches_s,e2_filter_s,e2_total_s,e2_peak_kb,e2_runs,sat_ratio,same_records";

}  // namespace

int main(int argc, char** argv) {
    const char* path = nullptr;
    const char* recordsPath = nullptr;
    double minSeconds = 0.2;
    bool header = false;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--header") == 0) header = true;
        else if (std::strcmp(argv[i], "--records") == 0 && i + 1 < argc) recordsPath = argv[++i];
        else if (std::strcmp(argv[i], "--min-seconds") == 0 && i + 1 < argc) minSeconds = std::atof(argv[++i]);
        else path = argv[i];
    }
    if (!path) {
        std::fprintf(stderr, "usage: stages_bench [--header] [--records FILE] [--min-seconds S] prefix.mci\n");
        return 2;
    }
    installMemoryExhaustionHandler();

    uint32_t runs1 = 0, runs2 = 0;
    StageRun one = measure(path, SolverMiniSat, minSeconds, runs1);
    StageRun two = measure(path, SolverCadical, minSeconds, runs2);
    timeCheapStages(path, minSeconds, one.read, one.relation);
    two.read = one.read;
    two.relation = one.relation;

    if (recordsPath) {
        FILE* out = std::fopen(recordsPath, "w");
        if (!out) {
            std::fprintf(stderr, "stages: cannot write %s\n", recordsPath);
            return 2;
        }
        for (const std::string& line : one.records) std::fprintf(out, "%s\n", line.c_str());
        std::fclose(out);
    }
    std::vector<std::string> only1 = onlyIn(one.records, two.records);
    std::vector<std::string> only2 = onlyIn(two.records, one.records);
    for (const std::string& line : only1) std::fprintf(stderr, "stages: %s: engine 1 only: %s\n", path, line.c_str());
    for (const std::string& line : only2) std::fprintf(stderr, "stages: %s: engine 2 only: %s\n", path, line.c_str());
    // Equal as printed, order included.
    std::string same = one.records == two.records ? "yes" : "no";
    if (!only1.empty() || !only2.empty()) same += "(" + std::to_string(only1.size() + only2.size()) + ")";

    if (header) std::printf("%s\n", Header);
    const char* name = std::strrchr(path, '/') ? std::strrchr(path, '/') + 1 : path;
    std::printf("%s,%u,%u,%u,%u,%u,%u,%u,%u,%d,%.6f,%.6f,%.6f,%.6f,%.6f,%ld,%u,%.6f,%.6f,%.6f,%ld,%u,", name,
                one.conditions, one.events, one.cutOffs, one.transitions, one.edges, one.searched, one.beforeFilter,
                one.afterFilter, one.errorLevel, one.read, one.relation, one.searches, one.filter, one.total(),
                one.peakKB, runs1, two.searches, two.filter, two.total(), two.peakKB, runs2);
    if (one.sat() > 0) std::printf("%.3f", two.sat() / one.sat());
    std::printf(",%s\n", same.c_str());
    return 0;
}
