#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "driver/Run.h"
#include "report/Messages.h"
#include "sat/XorTreeBuilder.h"
#include "sat/XorWeightMemo.h"

// The XOR statistics cost nothing when they are not printed: under -q the
// searches build no tree (unless their formula needs one), and the records and
// status are those of a run that prints the figures.

namespace {

struct Output {
    std::string out, err;
    int status;
    uint64_t trees;  // built during the run
};

Output run(const std::string& path, bool quiet, unsigned jobs, Enumerator enumerator) {
    RunOptions options;
    options.path = path.c_str();
    options.quiet = quiet;
    options.jobs = jobs;
    options.enumerator = enumerator;
    clearXorWeights();  // every tree is built anew, none found among earlier ones
    ErrorLevel = 0;
    uint64_t before = xorTreesBuilt();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Output o;
    o.status = runWithOptions(options);
    std::fflush(stdout);
    o.out = testing::internal::GetCapturedStdout();
    o.err = testing::internal::GetCapturedStderr();
    o.trees = xorTreesBuilt() - before;
    ErrorLevel = 0;
    return o;
}

TEST(Quiet, BuildsNoXorTreeAndPrintsTheSameRecords) {
    const std::string source = VEXIL_SOURCE_DIR;
    // Searches of many sets after warnings (gcd-core), and small examples with
    // and without records.
    const std::string inputs[] = {source + "/../shared/corpus/balsa-gcd-core.mci", source + "/examples/pipeline.mci",
                                  source + "/examples/call.mci", source + "/examples/celement.mci"};
    for (const std::string& path : inputs) {
        if (access(path.c_str(), R_OK) != 0) continue;  // the corpus lives beside the work tree
        for (unsigned jobs : {1u, 4u}) {
            SCOPED_TRACE(path + ", jobs " + std::to_string(jobs));
            Output loud = run(path, false, jobs, Enumerator::Backtrack);
            ASSERT_NE(loud.err.find(" XOR set tree: nodes="), std::string::npos) << loud.err;
            EXPECT_GT(loud.trees, 0u);
            Output quiet = run(path, true, jobs, Enumerator::Backtrack);
            EXPECT_EQ(quiet.trees, 0u);
            EXPECT_EQ(quiet.err.find("XOR set tree"), std::string::npos) << quiet.err;
            EXPECT_EQ(quiet.status, loud.status);
            EXPECT_TRUE(quiet.out == loud.out) << "records differ";
            // The SAT enumerator's formula is emitted along its tree, printed or
            // not; a search with records has a formula.
            Output sat = run(path, true, jobs, Enumerator::Sat);
            if (!loud.out.empty()) {
                EXPECT_GT(sat.trees, 0u);
            }
            EXPECT_TRUE(sat.out == loud.out) << "records of the SAT enumerator differ";
        }
    }
}

}  // namespace
