// Fuzz target: the prefix file reader and the label interpretation.
// Every input either ends in a fatal error, which unwinds here, or yields a
// model whose invariants are checked; either way everything is released.
#include <cstdint>

#include "FuzzSupport.h"
#include "ModelChecks.h"
#include "report/Messages.h"
#include "model/Prefix.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    prepareFuzzRun();
    const char* path = writeFuzzInput(data, size);
    Prefix prefix;
    bool loaded = true;
    try {
        prefix.load(path);
    } catch (const FatalExit& exit) {
        require(exit.status == 2 && ErrorLevel == 2, "fatal exit has status 2");
        loaded = false;
    }
    if (loaded) checkLoadedPrefix(prefix);
    delete prefix.net;
    ErrorLevel = 0;
    return 0;
}
