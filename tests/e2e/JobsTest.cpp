#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "PrefixFixture.h"
#include "driver/Run.h"
#include "report/Messages.h"

// The number of threads changes nothing that vexil prints: the records, the
// error stream (warnings, relation line, XOR lines in transition order, count
// line) and the status are those of the single-threaded run.

namespace {

struct Output {
    std::string out, err;
    int status;
};

Output runWithJobs(const std::string& path, unsigned jobs) {
    RunOptions options;
    options.path = path.c_str();
    options.jobs = jobs;
    ErrorLevel = 0;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Output o;
    o.status = runWithOptions(options);
    std::fflush(stdout);
    o.out = testing::internal::GetCapturedStdout();
    o.err = testing::internal::GetCapturedStderr();
    ErrorLevel = 0;
    return o;
}

TEST(Jobs, OutputIsTheSameForEveryNumberOfThreads) {
    const std::string source = VEXIL_SOURCE_DIR;
    // Many searches of uneven cost after warnings (gcd-core, 62 searches and
    // 281 records), and small examples with and without records.
    const std::string inputs[] = {source + "/../shared/corpus/balsa-gcd-core.mci", source + "/examples/pipeline.mci",
                                  source + "/examples/call.mci", source + "/examples/celement.mci"};
    for (const std::string& path : inputs) {
        if (access(path.c_str(), R_OK) != 0) continue;  // the corpus lives beside the work tree
        Output one = runWithJobs(path, 1);
        ASSERT_NE(one.err.find("Number of valid concurrency reductions"), std::string::npos) << path << one.err;
        for (unsigned jobs : {2u, 4u, 0u}) {
            Output many = runWithJobs(path, jobs);
            EXPECT_EQ(many.status, one.status) << path << ", jobs " << jobs;
            EXPECT_TRUE(many.out == one.out) << path << ", jobs " << jobs << ": records differ";
            EXPECT_EQ(many.err, one.err) << path << ", jobs " << jobs;
        }
    }
}

}  // namespace
