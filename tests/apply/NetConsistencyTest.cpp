#include <gtest/gtest.h>

#include <random>
#include <string>

#include "../analysis/RandomStg.h"
#include "PrefixFixture.h"

// vexil on a .g and vexil-apply --check warn on an inconsistent STG with the
// same line, naming the signal that --effects names when it refuses the net.

namespace {

const std::string Tail = ": the net is not consistent: no initial value of ";

// The signal named after Tail in a message, or empty.
std::string named(const std::string& err) {
    size_t at = err.find(Tail);
    if (at == std::string::npos) return std::string();
    at += Tail.size();
    return err.substr(at, err.find(' ', at) - at);
}

TEST(NetConsistency, BothProgramsWarnAsEffectsRefuses) {
    std::mt19937 random(7);
    uint32_t warned = 0, nets = 60;
    for (uint32_t n = 0; n < nets; n++) {
        RandomStg g = randomStg(random);
        TempFile stg(gText(g));
        SCOPED_TRACE(gText(g));
        // Any reduction that names two transitions will do: only the warning counts here.
        std::string reduction = "O." + labelOf(g, 1) + " --> O." + labelOf(g, 0);
        if (g.signal[0] < 0 || g.signal[1] < 0) continue;
        RunResult vexil = runProgram(VEXIL_BINARY, {"-q", "--stg", stg.path()});
        RunResult check = runProgram(VEXIL_APPLY_BINARY, {stg.path(), "--check", reduction, "-o", "/dev/null"});
        RunResult effects = runProgram(VEXIL_APPLY_BINARY, {stg.path(), "--effects", reduction});
        std::string signal = named(effects.err);
        EXPECT_EQ(named(vexil.err), signal) << vexil.err;
        EXPECT_EQ(named(check.err), signal) << check.err;
        if (signal.empty()) continue;
        warned++;
        std::string line = "\nWarning: " + std::string(stg.path()) + Tail + signal + " fits every transition of it\n";
        EXPECT_EQ(vexil.err.rfind(line, 0), 0u) << vexil.err;
        EXPECT_EQ(check.err.rfind(line, 0), 0u) << check.err;
        EXPECT_EQ(vexil.status, 1);
        EXPECT_EQ(check.status, 1);
        EXPECT_EQ(effects.status, 2);
    }
    EXPECT_GT(warned, 10u);
    EXPECT_LT(warned, nets - 10);
}

// A prefix file is searched as it is, without the warning; the .g it came from warns.
TEST(NetConsistency, APrefixFileIsNotChecked) {
    TempFile stg(".outputs a b\n.graph\na+ b+\nb+ a+/2\na+/2 b-\nb- a+\n.marking {<b-,a+>}\n.end\n");
    TempFile mci{std::string()};
    ASSERT_EQ(runProgram(VEXIL_UNFOLD_BINARY, {stg.path(), mci.path()}).status, 0);
    RunResult prefix = runProgram(VEXIL_BINARY, {"-q", mci.path()});
    EXPECT_EQ(prefix.err, "");
    EXPECT_EQ(prefix.status, 0);
    RunResult net = runProgram(VEXIL_BINARY, {"-q", "--stg", stg.path()});
    EXPECT_EQ(net.err, "\nWarning: " + std::string(stg.path()) + Tail + "a fits every transition of it\n");
    EXPECT_EQ(net.out, prefix.out);
    EXPECT_EQ(net.status, 1);
}

}  // namespace
