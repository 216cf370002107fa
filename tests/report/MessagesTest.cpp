/*
 * Compares what the message functions write to standard error with the expected text, and checks
 * ErrorLevel, which a warning raises to 1 and an error to 2. Both are shared by the whole process,
 * so each test that raises the level sets it back to 0. The fatal calls end the process, so they
 * run as death tests that check exit status 2.
 */
#include <gtest/gtest.h>

#include "report/Format.h"
#include "report/Messages.h"

namespace {

TEST(Messages, LevelOnlyRisesAndMessagesStandOnTheirOwnLines) {
    ErrorLevel = 0;
    testing::internal::CaptureStderr();
    reportWarning("w%d", 1);
    reportWarning("w%d", 2);
    // Read before the error is reported, since afterwards the level is 2 and no longer shows what
    // the warnings did.
    int afterWarnings = ErrorLevel;
    reportError("e %s", "x");
    reportWarning("late");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(afterWarnings, 1);
    EXPECT_EQ(ErrorLevel, 2);
    EXPECT_EQ(err, "\nWarning: w1\n\nWarning: w2\n\nError: e x\n\nWarning: late\n");
    ErrorLevel = 0;
}

TEST(Messages, LongMessagesArePrintedWhole) {
    std::string name(100000, 'n');
    testing::internal::CaptureStderr();
    reportWarning("signal %s is dead", name.c_str());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "\nWarning: signal " + name + " is dead\n");
    ErrorLevel = 0;

    // Appending keeps the leading "a"; assigning drops all earlier text.
    std::string text = "a";
    appendFormatted(text, "%s/%u", name.c_str(), 7u);
    EXPECT_EQ(text, "a" + name + "/7");
    assignFormatted(text, "%s.events", "configuration");
    EXPECT_EQ(text, "configuration.events");
}

TEST(MessagesDeathTest, FatalErrorsExitWithTwo) {
    EXPECT_EXIT(failFatal("cannot open %s for input", "x"), testing::ExitedWithCode(2),
                "\nError: cannot open x for input\n");
    EXPECT_EXIT(onMemoryExhausted(), testing::ExitedWithCode(2), "\nError: memory overflow\n");
}


}  // namespace
