#include "driver/Run.h"

#include <cstdio>

#include "driver/Messages.h"
#include "reduce/FindReductions.h"

static const char* const UsageText =
    "\nvexil - generator of valid concurrency reductions\n\nUsage:\n\tvexil prefix.mci\n\n"
    "The list of valid concurrency reductions is printed to the standard output.\n";

int runVexil(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(UsageText, stdout);
        return 2;
    }
    installMemoryExhaustionHandler();
    Prefix* prefix = loadPrefix(argv[1]);
    if (ErrorLevel >= 2) {
        delete prefix->net;
        delete prefix;
        return 2;
    }

    BitSet dead;
    ReductionList* reductions = new ReductionList();
    findValidReductions(*prefix, dead, *reductions);
    if (ErrorLevel >= 2) {
        reductions->clearOwned();
        dead.release();
        delete reductions;
        delete prefix->net;
        delete prefix;
        return ErrorLevel;
    }
    for (const Reduction* r : *reductions) std::printf("%s\n", toText(*r).c_str());
    reductions->clearOwned();
    dead.release();
    delete reductions;
    delete prefix->net;
    delete prefix;
    return ErrorLevel;
}
