#include <cstdio>

#include "unfold/GReader.h"
#include "unfold/PrefixImage.h"
#include "unfold/Unfolder.h"
#include "report/Messages.h"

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
    StgNet net;
    std::vector<Diagnostic> messages;
    readGFile(argv[1], net, messages);
    for (const Diagnostic& m : messages) {
        if (m.error) reportError("%s", m.text.c_str());
        else reportWarning("%s", m.text.c_str());
    }
    if (ErrorLevel >= 2) return ErrorLevel;
    Unfolding prefix;
    std::string problem;
    if (!unfold(net, prefix, problem)) {
        reportError("%s: %s", argv[1], problem.c_str());
        return ErrorLevel;
    }
    if (!writePrefixFile(describePrefix(net, prefix), argv[2])) {
        std::remove(argv[2]);
        reportError("cannot write %s", argv[2]);
        return ErrorLevel;
    }
    std::fprintf(stderr, "\nPrefix: %zu conditions, %zu events, %u cut-offs\n", prefix.conditions.size(),
                 prefix.events.size(), prefix.cutOffCount);
    return ErrorLevel;
}
