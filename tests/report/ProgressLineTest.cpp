#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "report/ProgressLine.h"

namespace {

// The stages of a run, as the run names them.
const ProgressStage Unfolding = {"unfolding", "events", false, nullptr, nullptr};
const ProgressStage Searches = {"searches", "transitions", true, "reductions", "models"};
const ProgressStage Filter = {"deadlock filter", "reductions checked", true, "valid", nullptr};

// What each stage's line says after some steps: the counters reach the text.
TEST(ProgressLine, EachStageSaysItsCounts) {
    testing::internal::CaptureStderr();  // the line is drawn as the stage begins
    ProgressLine line;
    line.startStage(Unfolding, 0, 0);
    line.setDone(640);
    std::string unfolding = line.text();
    line.startStage(Searches, 7, 0);
    line.stepDone(3);
    line.stepDone(0);
    std::string searches = line.text();
    line.startStage(Filter, 3, 0);
    line.stepDone(1);
    std::string filter = line.text();
    line.stop();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(unfolding.rfind("unfolding: 640 events, ", 0), 0u) << unfolding;
    EXPECT_EQ(searches.rfind("searches: 2/7 transitions, 3 reductions, ", 0), 0u) << searches;
    EXPECT_EQ(filter.rfind("deadlock filter: 1/3 reductions checked, 1 valid, ", 0), 0u) << filter;
}

// A stage with a rate says how many steps a second and the time left, once
// it has done a step; pause and resume keep the counts.
TEST(ProgressLine, RateAndTimeLeftOnceAStepIsDone) {
    const ProgressStage Rows = {"effects", "rows", true, nullptr, nullptr, true};
    testing::internal::CaptureStderr();
    ProgressLine line;
    line.startStage(Rows, 4, 0);
    std::string none = line.text();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    line.stepDone(0);
    line.pause();
    line.resume();
    std::string one = line.text();
    line.stepDone(0);
    line.stepDone(0);
    line.stepDone(0);
    std::string all = line.text();
    line.stop();
    line.resume();  // no line after stop
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(none.find("/s"), std::string::npos) << none;
    EXPECT_EQ(one.rfind("effects: 1/4 rows, ", 0), 0u) << one;
    EXPECT_NE(one.find(" rows/s, "), std::string::npos) << one;
    EXPECT_EQ(one.substr(one.size() - 7), " s left") << one;
    EXPECT_EQ(all.substr(all.size() - 10), ", 0 s left") << all;
}

// During the searches the line names the search running longest, whatever
// the order in which the others come and go, with its own models.
TEST(ProgressLine, NamesTheLongestRunningSearchAndItsModels) {
    testing::internal::CaptureStderr();
    ProgressLine line;
    line.startStage(Searches, 9, 0);
    auto shown = [&line] {
        std::string text = line.text();
        size_t at = text.find("; ");
        return at == std::string::npos ? std::string() : text.substr(at + 2);
    };
    std::vector<std::string> seen;
    seen.push_back(shown());
    line.taskBegins(4, "O.c+/2");
    seen.push_back(shown());
    line.taskBegins(7, "O.d-\x1b[2J\n");
    line.taskCount(7, 5);
    line.taskCount(4, 1234);
    seen.push_back(shown());
    line.taskEnds(4);
    line.taskCount(7, 6);
    seen.push_back(shown());
    line.taskEnds(7);
    seen.push_back(shown());
    line.stop();
    testing::internal::GetCapturedStderr();
    const char* const expected[] = {"", "O.c+/2: 0 models in ", "O.c+/2: 1234 models in ",
                                    "O.d-?[2J?: 6 models in ", ""};
    ASSERT_EQ(seen.size(), 5u);
    for (size_t k = 0; k < seen.size(); k++) {
        EXPECT_EQ(seen[k].rfind(expected[k], 0), 0u) << k << ": " << seen[k];
        EXPECT_EQ(seen[k].find('\x1b'), std::string::npos) << k;
    }
    const std::string others = " s, 1 more running";
    EXPECT_EQ(seen[2].substr(seen[2].size() - others.size()), others) << seen[2];
    EXPECT_EQ(seen[3].find("more running"), std::string::npos) << seen[3];
}

}  // namespace
