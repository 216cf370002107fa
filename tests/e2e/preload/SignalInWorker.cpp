// Preloaded into a program under test: a process it forks sends itself the
// signal numbered in VEXIL_SIGNAL_IN_WORKER at its first write, as a kill or
// a fault in the middle of its work would.
#include <dlfcn.h>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace {
const pid_t loaded = getpid();
}

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    static auto next = reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(dlsym(RTLD_NEXT, "write"));
    const char* number = std::getenv("VEXIL_SIGNAL_IN_WORKER");
    if (number && getpid() != loaded) kill(getpid(), std::atoi(number));
    return next(fd, data, size);
}
