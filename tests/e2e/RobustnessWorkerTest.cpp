#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>

#include "PrefixFixture.h"

// vexil-apply's BDD rows run on forked workers: one that dies, killed from outside or by a fault, ends the run with
// an error that names its row and the signal, status 2 and no table, as a failure of the run itself would; the
// run does not die of the worker's signal with nothing said.

namespace {

TEST(RobustnessWorker, AWorkerThatDiesIsAnErrorNamingItsRow) {
#ifdef VEXIL_SANITIZED
    GTEST_SKIP() << "a library preloaded ahead of the sanitizers' runtime stops the program";
#endif
    const std::string net = std::string(VEXIL_SOURCE_DIR) + "/examples/pipeline.g";
    const std::string whole = runProgram(VEXIL_APPLY_BINARY, {net, "--effects", "--max-states", "1", "-j", "2",
                                                              "i.ra+ --> O.la+", "i.ra- --> O.la-"}).out;
    for (int signal : {SIGTERM, SIGSEGV, SIGKILL}) {
        RunResult r = runProgram("/bin/sh", {"-c",
                                             "VEXIL_SIGNAL_IN_WORKER=" + std::to_string(signal) +
                                                 " LD_PRELOAD=\"$1\" exec \"$0\" \"$2\" --effects --max-states 1 "
                                                 "-j 2 'i.ra+ --> O.la+' 'i.ra- --> O.la-'",
                                             VEXIL_APPLY_BINARY, SIGNAL_IN_WORKER_LIBRARY, net});
        EXPECT_EQ(r.status, 2) << signal << ": " << r.err;
        // The rows go out as they are done: what was written is the start of the whole table, no row of the
        // worker that died among it.
        EXPECT_EQ(whole.compare(0, r.out.size(), r.out), 0) << signal << ": " << r.out;
        EXPECT_LT(r.out.size(), whole.size()) << signal;
        const std::string end = ": the worker process died of signal " + std::to_string(signal) + " (" +
                                strsignal(signal) + ")\n";
        EXPECT_TRUE(endsWith(r.err, end)) << signal << ": " << r.err;
        bool named = r.err.find("\nError: i.ra+ --> O.la+" + end) != std::string::npos ||
                     r.err.find("\nError: i.ra- --> O.la-" + end) != std::string::npos;
        EXPECT_TRUE(named) << signal << ": " << r.err;
    }
}

}  // namespace
