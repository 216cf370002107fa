// Fuzz target: the whole run, from the prefix file to the printed reductions,
// on small inputs. Inputs that the reader rejects are the reader target's
// business: they are filtered out first, because loadPrefix's prefix would be
// out of reach once the fatal error unwinds through it.
#include <cstdint>

#include "FuzzSupport.h"
#include "report/Messages.h"
#include "driver/Run.h"
#include "model/Prefix.h"

namespace {

bool readable(const char* path) {
    Prefix probe;
    bool ok = true;
    try {
        probe.load(path);
    } catch (const FatalExit&) {
        ok = false;
    }
    delete probe.net;
    ErrorLevel = 0;
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    prepareFuzzRun();
    const char* path = writeFuzzInput(data, size);
    if (!readable(path)) return 0;
    char program[] = "vexil";
    char* argv[] = {program, const_cast<char*>(path), nullptr};
    int status = runVexil(2, argv);
    require(status >= 0 && status <= 2 && status == ErrorLevel, "exit status is the error level");
    ErrorLevel = 0;
    return 0;
}
