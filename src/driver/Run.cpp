#include "driver/Run.h"

#include <cstdio>

#include "report/Messages.h"
#include "reduce/FindReductions.h"

static const char* const UsageText =
    "\nvexil - generator of valid concurrency reductions\n\nUsage:\n\tvexil prefix.mci\n\n"
    "The list of valid concurrency reductions is printed to the standard output.\n";

// Records first, then the bit set and the list, then the net and the prefix.
static void release(Prefix* prefix, BitSet& dead, ReductionList* reductions) {
    if (reductions) {
        reductions->clearOwned();
        delete reductions;
    }
    dead.release();
    delete prefix->net;
    delete prefix;
}

int runVexil(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(UsageText, stdout);
        return 2;
    }
    RunOptions options;
    options.path = argv[1];
    return runWithOptions(options);
}

int runWithOptions(const RunOptions& options) {
    installMemoryExhaustionHandler();
    Prefix* prefix = loadPrefix(options.path);
    BitSet dead;
    if (ErrorLevel >= 2) {
        release(prefix, dead, nullptr);
        return 2;
    }

    ReductionList* reductions = new ReductionList();
    findValidReductions(*prefix, dead, *reductions);
    if (ErrorLevel < 2)
        for (const Reduction* r : *reductions) std::printf("%s\n", toText(*r).c_str());
    release(prefix, dead, reductions);
    return ErrorLevel;
}
