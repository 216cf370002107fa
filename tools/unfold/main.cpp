#include <cstdio>

#include "report/Messages.h"
#include "unfold/UnfoldFile.h"

static const char* const UsageText =
    "\nvexil-unfold - complete prefix of the unfolding of an STG\n\nUsage:\n\tvexil-unfold net.g prefix.mci\n\n"
    "Reads a safe STG in the .g format and writes the finite complete prefix of its\n"
    "unfolding as a prefix file for vexil. The prefix's size goes to the error stream.\n";

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs(UsageText, stdout);
        return 2;
    }
    installMemoryExhaustionHandler();
    PrefixDescription prefix;
    UnfoldSummary summary;
    if (!unfoldGFile(argv[1], prefix, summary)) return ErrorLevel;
    if (!writePrefixFile(prefix, argv[2])) {
        std::remove(argv[2]);
        reportError("cannot write %s", argv[2]);
        return ErrorLevel;
    }
    std::fputs(summaryLine(summary).c_str(), stderr);
    return ErrorLevel;
}
