#include <gtest/gtest.h>

#include <string>

#include "report/ProgressLine.h"

namespace {

// What each stage's line says after some steps: the counters reach the text.
TEST(ProgressLine, EachStageSaysItsCounts) {
    testing::internal::CaptureStderr();  // the line is drawn as the stage begins
    ProgressLine line;
    line.startStage(ProgressLine::Unfolding, 0, 0);
    line.setDone(640);
    std::string unfolding = line.text();
    line.startStage(ProgressLine::Searches, 7, 0);
    line.stepDone(3);
    line.stepDone(0);
    std::string searches = line.text();
    line.startStage(ProgressLine::Filter, 3, 0);
    line.stepDone(1);
    std::string filter = line.text();
    line.stop();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(unfolding.rfind("unfolding: 640 events, ", 0), 0u) << unfolding;
    EXPECT_EQ(searches.rfind("searches: 2/7 transitions, 3 reductions, ", 0), 0u) << searches;
    EXPECT_EQ(filter.rfind("deadlock filter: 1/3 reductions checked, 1 valid, ", 0), 0u) << filter;
}

}  // namespace
