// Times the causal index and the concurrency relation built from it, on
// generated prefixes of about 20,000 events or on the given prefix files, and
// gives the index's size and how many of its rows are word bit sets.
// Usage: relation_bench [events | prefix.mci ...]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/Prefix.h"
#include "model/PrefixWriter.h"
#include "analysis/ConcurrencyRelation.h"

namespace {

// `cycles` independent cycles of `length` transitions, each unfolded into a
// chain of `perCycle` events whose last event is a cut-off.
PrefixDescription concurrentCycles(uint32_t cycles, uint32_t length, uint32_t perCycle) {
    PrefixDescription d;
    for (uint32_t j = 0; j < cycles; j++)
        for (uint32_t i = 0; i < length; i++) {
            std::string suffix = std::to_string(j) + "_" + std::to_string(i);
            d.places.push_back("p" + suffix);
            d.transitions.push_back("O.t" + suffix + "+");
        }
    for (uint32_t j = 0; j < cycles; j++) {
        uint32_t first = static_cast<uint32_t>(d.eventLabels.size()) + 1;
        for (uint32_t k = 0; k < perCycle; k++) d.eventLabels.push_back(j * length + k % length + 1);
        // Condition k of the chain is consumed by event k and produced by event k - 1.
        for (uint32_t k = 0; k <= perCycle; k++) {
            PrefixDescription::ConditionRecord c;
            c.place = j * length + k % length + 1;
            c.producer = k ? first + k - 1 : 0;
            if (k < perCycle) c.consumers.push_back(first + k);
            d.conditions.push_back(c);
        }
        d.cutOffs.emplace_back(first + perCycle - 1, 0);
    }
    return d;
}

// One chain of events through stages that fork into two concurrent branches
// and join again: concurrency is local, pasts and futures are long.
PrefixDescription forkJoinPipeline(uint32_t stages) {
    PrefixDescription d;
    const char* names[] = {"O.f+", "O.l+", "O.r+", "O.j+"};
    for (uint32_t s = 0; s < 4; s++) d.transitions.push_back(names[s]);
    for (uint32_t s = 0; s < 4; s++) d.places.push_back("q" + std::to_string(s));
    // Stage s has events fork, left, right, join, numbered 4s+1..4s+4.
    for (uint32_t s = 0; s < stages; s++)
        for (uint32_t k = 1; k <= 4; k++) d.eventLabels.push_back(k);
    auto condition = [&d](uint32_t place, uint32_t producer, uint32_t consumer) {
        PrefixDescription::ConditionRecord c;
        c.place = place;
        c.producer = producer;
        if (consumer) c.consumers.push_back(consumer);
        d.conditions.push_back(c);
    };
    condition(1, 0, 1);
    for (uint32_t s = 0; s < stages; s++) {
        uint32_t f = 4 * s + 1, l = f + 1, r = f + 2, j = f + 3;
        condition(2, f, l);
        condition(3, f, r);
        condition(4, l, j);
        condition(4, r, j);
        condition(1, j, s + 1 < stages ? j + 1 : 0);
    }
    d.cutOffs.emplace_back(4 * stages, 0);
    return d;
}

void timePrefix(const char* shape, Prefix* prefix) {
    auto start = std::chrono::steady_clock::now();
    CausalIndex* index = new CausalIndex(*prefix);
    double indexSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    start = std::chrono::steady_clock::now();
    ConcurrencyRelation* relation = new ConcurrencyRelation(*index);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-18s events=%u conditions=%u transitions=%u |E|=%u build=%.3fs index=%.3fs index_mb=%.2f"
                " dense_rows=%u/%u/%u\n",
                shape, prefix->eventCount(), prefix->conditionCount(), prefix->net->transitionCount(),
                relation->edgeCount(), seconds, indexSeconds, index->storageBytes() / 1048576.0,
                index->localConfigurations().denseRows(), index->causalFutures().denseRows(),
                index->oddTransitions().denseRows());
    delete index;
    std::fflush(stdout);
    delete relation;
    delete prefix->net;
    delete prefix;
}

void timeBuild(const char* shape, const PrefixDescription& d) {
    const char* path = "relation_bench.mci";
    if (!writePrefixFile(d, path)) {
        std::fprintf(stderr, "cannot write %s\n", path);
        std::exit(2);
    }
    Prefix* prefix = loadPrefix(path);
    std::remove(path);
    timePrefix(shape, prefix);
}

}  // namespace

int main(int argc, char** argv) {
    std::string first = argc > 1 ? argv[1] : "";
    if (first.size() > 4 && first.compare(first.size() - 4, 4, ".mci") == 0) {
        for (int i = 1; i < argc; i++) {
            std::string name = argv[i];
            name = name.substr(name.rfind('/') + 1);
            timePrefix(name.c_str(), loadPrefix(argv[i]));
        }
        return 0;
    }
    uint32_t events = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 20000;
    timeBuild("concurrent-cycles", concurrentCycles(100, 4, events / 100));
    timeBuild("fork-join-pipeline", forkJoinPipeline(events / 4));
    std::fprintf(stderr, "\n");
    return 0;
}
