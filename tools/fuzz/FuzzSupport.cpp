/*
 * Lets a harness outlive fatal errors and hands inputs to path-based readers through one scratch
 * file per process. prepareFuzzRun has to come before each input, since it resets ErrorLevel and
 * sets the hook that throws FatalExit.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "report/Messages.h"

namespace {

std::string scratchPath;

void throwFatalExit(int status) { throw FatalExit{status}; }

void removeScratch() {
    if (!scratchPath.empty()) std::remove(scratchPath.c_str());
}

std::string chooseScratchPath() {
    std::string dir = "/dev/shm";
    if (access(dir.c_str(), W_OK) != 0) {
        const char* tmp = std::getenv("TMPDIR");
        dir = tmp && *tmp ? tmp : "/tmp";
    }
    // The process id keeps fuzzers running in parallel from overwriting each other's input.
    return dir + "/vexil-fuzz-" + std::to_string(getpid());
}

}  // namespace

void prepareFuzzRun() {
    setFatalExitHook(throwFatalExit);
    installMemoryExhaustionHandler();
    ErrorLevel = 0;
}

const char* writeFuzzInput(const uint8_t* data, size_t size) {
    // Chosen once, so the removal is registered once and later inputs reuse the file.
    if (scratchPath.empty()) {
        scratchPath = chooseScratchPath();
        std::atexit(removeScratch);
    }
    FILE* file = std::fopen(scratchPath.c_str(), "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
        std::perror(scratchPath.c_str());
        std::abort();
    }
    return scratchPath.c_str();
}

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}
