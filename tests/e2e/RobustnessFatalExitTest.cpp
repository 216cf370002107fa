/*
 * Makes a fatal error observable within the test process: the throwing hook carries the exit
 * status out as an exception, which the tests catch and compare along with ErrorLevel and the
 * captured stderr. The returning hook cannot be checked that way, so it runs in a death test. The
 * hook and ErrorLevel are global, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "PrefixFixture.h"
#include "report/Messages.h"
#include "model/Prefix.h"

// The fatal-exit hook lets a harness (the fuzz targets) survive fatal input:
// a hook that throws unwinds out of the reader, which must leave nothing
// behind but what the caller owns; a hook that returns does not stop the exit.

namespace {

struct Unwound {
    int status;
};

void throwUnwound(int status) { throw Unwound{status}; }
void returnAtOnce(int) {}

class RobustnessFatalExit : public testing::Test {
protected:
    void SetUp() override { ErrorLevel = 0; }
    void TearDown() override {
        setFatalExitHook(nullptr);
        ErrorLevel = 0;
    }
};

TEST_F(RobustnessFatalExit, ThrowingHookUnwindsOutOfTheReader) {
    // The words claim more than they hold: 3 conditions and 2 events but a single label; label 7
    // where one transition exists; a longest name of 2 before the 4 letters of "long".
    RawFile truncated, outOfRange, longName;
    truncated.words({3, 2, 1});
    outOfRange.words({1, 1, 7, 1, 0, 0, 0, 0, 1, 1, 4}).text("p").byte(0).text("O.a+");
    longName.words({0, 0, 0, 0, 1, 0, 2}).text("long").byte(0);
    TempFile empty(std::string("")), cut(truncated.bytes), badLabel(outOfRange.bytes), tooLong(longName.bytes);
    const char* const paths[] = {"/nonexistent/prefix.mci", empty.path(), cut.path(), badLabel.path(),
                                 tooLong.path()};
    setFatalExitHook(throwUnwound);
    for (const char* path : paths) {
        ErrorLevel = 0;
        Prefix prefix;
        // Stays -1 if the hook never runs, which then fails the check for 2.
        int status = -1;
        testing::internal::CaptureStderr();
        try {
            prefix.load(path);
        } catch (const Unwound& u) {
            status = u.status;
        }
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 2) << path;
        EXPECT_EQ(ErrorLevel, 2) << path;
        EXPECT_NE(err.find(path), std::string::npos) << err;
        // The unwound load leaves the net to the caller; deleting a null pointer does nothing.
        delete prefix.net;
    }
}

TEST_F(RobustnessFatalExit, MemoryExhaustionGoesThroughTheHook) {
    setFatalExitHook(throwUnwound);
    testing::internal::CaptureStderr();
    int status = -1;
    try {
        onMemoryExhausted();
    } catch (const Unwound& u) {
        status = u.status;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nError: memory overflow\n");
    EXPECT_EQ(status, 2);
}

TEST_F(RobustnessFatalExit, ReturningHookStillEndsTheProcess) {
    EXPECT_EXIT(
        {
            setFatalExitHook(returnAtOnce);
            failFatal("cannot open %s for input", "x");
        },
        testing::ExitedWithCode(2), "cannot open x for input");
}

}  // namespace
