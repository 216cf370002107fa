#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "report/ErrorStream.h"
#include "report/Messages.h"

namespace {

// Runs one section to its end on a thread of its own.
void runSection(OrderedSections& sections, uint32_t k, const std::string& text, bool warn) {
    std::thread([&] {
        SectionScope scope(sections, k);
        writeErrorStream(text);
        if (warn) reportWarning("from section %u", k);
    }).join();
}

TEST(ErrorStream, SectionsAppearInOrderWhateverOrderTheyRunIn) {
    ErrorLevel = 0;
    testing::internal::CaptureStderr();
    {
        OrderedSections sections(5);
        const uint32_t order[] = {3, 1, 4, 0, 2};  // 3 and 4 wait for two gaps
        for (uint32_t k : order) runSection(sections, k, "[" + std::to_string(k) + "]", k == 1 || k == 4);
        writeErrorStream("(after)");
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[0][1]\nWarning: from section 1\n[2][3][4]\nWarning: from section 4\n(after)");
    EXPECT_EQ(ErrorLevel, 1);
    ErrorLevel = 0;
}

TEST(ErrorStream, TheHeadSectionWritesThroughWhileLaterOnesWait) {
    testing::internal::CaptureStderr();
    OrderedSections sections(2);
    std::string seenByLater;
    {
        SectionScope head(sections, 0);
        writeErrorStream("a");
        runSection(sections, 1, "c", false);  // done before the head: held back
        writeErrorStream("b");
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "abc");
}

// A fatal error in a section that is not at the head is written at once: the
// stream then holds what a one-thread run could have printed before running
// out of memory, and the exit status is 2.
TEST(ErrorStreamDeathTest, FatalErrorOutsideTheHeadEndsTheRunAtOnce) {
    EXPECT_EXIT(
        {
            OrderedSections sections(2);
            SectionScope head(sections, 0);
            writeErrorStream("first\n");
            std::thread([&] {
                SectionScope later(sections, 1);
                writeErrorStream("held\n");
                onMemoryExhausted();
            }).join();
        },
        testing::ExitedWithCode(2), "^first\n\nError: memory overflow\n$");
}

}  // namespace
