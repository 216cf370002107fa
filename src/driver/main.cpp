#include <cstdio>

#include "driver/Messages.h"
#include "model/Prefix.h"

static const char* const UsageText =
    "\nvexil - generator of valid concurrency reductions\n\nUsage:\n\tvexil prefix.mci\n\n"
    "The list of valid concurrency reductions is printed to the standard output.\n";

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(UsageText, stdout);
        return 2;
    }
    installMemoryExhaustionHandler();
    Prefix* prefix = loadPrefix(argv[1]);
    if (ErrorLevel >= 2) return 2;
    delete prefix->net;
    delete prefix;
    return ErrorLevel;
}
