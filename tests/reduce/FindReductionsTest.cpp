#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PrefixTestSupport.h"
#include "reduce/FindReductions.h"

// What the searches tell their monitor: when each begins and ends, and its
// models as the enumeration finds them, all from the thread of the search.

namespace {

// O.t+ beside three independent choices, each between two outputs: every
// transition has several maximal sets.
PrefixBuilder threeChoices() {
    PrefixBuilder b;
    b.places({"p0", "p1", "p2", "p3"}).transitions({"O.t+", "O.a1+", "O.a2+", "O.b1+", "O.b2+", "O.c1+", "O.c2+"});
    b.initial("p0", {b.event("O.t+")});
    b.initial("p1", {b.event("O.a1+"), b.event("O.a2+")});
    b.initial("p2", {b.event("O.b1+"), b.event("O.b2+")});
    b.initial("p3", {b.event("O.c1+"), b.event("O.c2+")});
    return b;
}

// Each search's calls as they came, with the thread that made them.
class Recorder : public ReductionMonitor {
public:
    struct Call {
        std::thread::id thread;
        std::string what;  // "start", "encoded", "models N", "done N"
    };
    std::map<std::string, std::vector<Call>> calls;  // by transition label

    void searchStarted(const Transition* t) override { add(t, "start"); }
    void searchEncoded(const Transition* t, XorTreeFigures&) override { add(t, "encoded"); }
    void modelsFound(const Transition* t, uint64_t models) override { add(t, "models " + std::to_string(models)); }
    void searchDone(const Transition* t, uint32_t records) override { add(t, "done " + std::to_string(records)); }

private:
    std::mutex lock;
    void add(const Transition* t, const std::string& what) {
        std::lock_guard<std::mutex> guard(lock);
        calls[t->label].push_back({std::this_thread::get_id(), what});
    }
};

TEST(FindReductionsMonitor, EachSearchReportsItsModelsBetweenItsStartAndEnd) {
    LoadedPrefix p(threeChoices());
    struct Case {
        uint32_t interval;
        std::vector<uint32_t> only;  // net positions given to delayOnly; empty: all
    };
    const Case cases[] = {{1, {}}, {2, {}}, {1, {0, 5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("interval " + std::to_string(c.interval) + ", selected " + std::to_string(c.only.size()));
        Recorder recorder;
        ReductionSettings settings;
        settings.jobs = 3;
        settings.monitor = &recorder;
        settings.modelReportInterval = c.interval;
        BitSet only(p.prefix->net->transitionCount());
        for (uint32_t i : c.only) only.set(i);
        if (!c.only.empty()) settings.delayOnly = &only;
        ReductionLists result;
        findValidReductions(*p.prefix, result, settings);
        result.clearOwned();

        uint32_t searched = c.only.empty() ? p.prefix->net->transitionCount() : c.only.size();
        EXPECT_EQ(recorder.calls.size(), searched);
        for (uint32_t i : c.only) EXPECT_EQ(recorder.calls.count(p.prefix->net->transition(i)->label), 1u) << i;
        bool severalModels = false;
        for (const auto& search : recorder.calls) {
            const std::vector<Recorder::Call>& calls = search.second;
            SCOPED_TRACE(search.first);
            ASSERT_GE(calls.size(), 3u);
            EXPECT_EQ(calls.front().what, "start");
            EXPECT_EQ(calls[1].what, "encoded");
            ASSERT_EQ(calls.back().what.rfind("done ", 0), 0u);
            uint64_t records = std::stoull(calls.back().what.substr(5));
            uint64_t models = 0;
            for (size_t k = 2; k + 1 < calls.size(); k++) {
                models += c.interval;
                EXPECT_EQ(calls[k].what, "models " + std::to_string(models));
            }
            // Every model found is counted, the covered ones too.
            EXPECT_GE(models + c.interval - 1, records);
            severalModels = severalModels || models >= 2;
            for (const Recorder::Call& call : calls) EXPECT_EQ(call.thread, calls.front().thread);
        }
        EXPECT_TRUE(severalModels);
    }
}

}  // namespace
