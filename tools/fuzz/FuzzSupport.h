#ifndef VEXIL_TOOLS_FUZZ_FUZZSUPPORT_H
#define VEXIL_TOOLS_FUZZ_FUZZSUPPORT_H

#include <cstddef>
#include <cstdint>

// Thrown by the fatal-exit hook instead of ending the process, so that a fuzz
// input that ends the run unwinds back to the harness.
struct FatalExit {
    int status;
};

// Installs the throwing fatal-exit hook and the memory-exhaustion handler.
void prepareFuzzRun();

// Writes the input to this process's scratch file (in /dev/shm when it can)
// and returns its path; the readers under test take a path.
const char* writeFuzzInput(const uint8_t* data, size_t size);

// Aborts with the message when an invariant of a loaded model does not hold.
void require(bool condition, const char* what);

#endif
