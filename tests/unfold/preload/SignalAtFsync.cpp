// Preloaded into a program under test: fsync sends the program the signal
// numbered in VEXIL_SIGNAL_AT_FSYNC, as a kill at that moment would.
#include <csignal>
#include <cstdlib>
#include <unistd.h>

extern "C" int fsync(int) {
    if (const char* number = std::getenv("VEXIL_SIGNAL_AT_FSYNC")) kill(getpid(), std::atoi(number));
    return 0;
}
