/*
 * Allocates or ends the run, works out how much memory the process may use, and watches that it
 * stays within that. The budget is the lowest of the process limits, the cgroup limit and what the
 * machine can still give; UINT64_MAX stands for no limit throughout, so taking the lower value
 * needs no special case. The watcher thread compares resident memory with the budget it was given
 * and reports exhaustion through the same call as a failed allocation.
 */
#include "util/Memory.h"

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "report/ErrorStream.h"
#include "report/Messages.h"

// Zero bytes frees the block and returns null, so a null result here means empty storage, never
// failure.
void* reallocOrDie(void* block, size_t bytes) {
    if (bytes == 0) {
        std::free(block);
        return nullptr;
    }
    void* grown = std::realloc(block, bytes);
    if (!grown) onMemoryExhausted();
    return grown;
}

// An array longer than 2^32-1 elements cannot be represented: treat it as exhaustion.
void onArrayTooLarge() { onMemoryExhausted(); }

namespace {

uint64_t softLimit(int resource) {
    struct rlimit limit;
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
    return static_cast<uint64_t>(limit.rlim_cur);
}

// The first number of a small file, or UINT64_MAX ("max", missing, unreadable).
uint64_t readNumber(const char* path) {
    FILE* f = std::fopen(path, "r");
    if (!f) return UINT64_MAX;
    unsigned long long value = 0;
    bool read = std::fscanf(f, "%llu", &value) == 1;
    std::fclose(f);
    return read ? static_cast<uint64_t>(value) : UINT64_MAX;
}

uint64_t lowest(uint64_t a, uint64_t b) { return a < b ? a : b; }

}  // namespace

// The second field of statm is the resident size in pages, hence the multiplication. Failure gives
// 0, which the watcher never takes for an overrun.
uint64_t residentBytes() {
    int fd = open("/proc/self/statm", O_RDONLY);
    if (fd < 0) return 0;
    char text[128];
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return 0;
    text[n] = 0;
    unsigned long long size = 0, resident = 0;
    if (std::sscanf(text, "%llu %llu", &size, &resident) != 2) return 0;
    return static_cast<uint64_t>(resident) * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

uint64_t addressSpaceLimit() { return lowest(softLimit(RLIMIT_AS), softLimit(RLIMIT_DATA)); }

uint64_t availableMemory(const char* meminfo) {
    uint64_t total = 0, available = 0;
    for (const char* line = meminfo; line && *line;) {
        unsigned long long kib = 0;
        if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) available = kib << 10;
        else if (std::sscanf(line, "MemTotal: %llu kB", &kib) == 1) total = kib << 10;
        // Each sscanf matches only at the start of a line, so the scan moves on line by line; a
        // last line without a newline ends it.
        line = std::strchr(line, '\n');
        if (line) line++;
    }
    return available ? available : total;
}

uint64_t memoryBudget() {
    uint64_t budget = lowest(addressSpaceLimit(), readNumber("/sys/fs/cgroup/memory.max"));
    FILE* f = std::fopen("/proc/meminfo", "r");
    if (f) {
        char text[4096];
        size_t n = std::fread(text, 1, sizeof text - 1, f);
        std::fclose(f);
        text[n] = 0;
        uint64_t available = availableMemory(text);
        // What is available leaves out the pages this process already holds, so they are added
        // back: 6 GiB available and 1 GiB resident allow 7 GiB in total.
        if (available) budget = lowest(budget, available + residentBytes());
    }
    return budget;
}

void fitAllocatorToLimits() {
    uint64_t limit = addressSpaceLimit();
    if (limit == UINT64_MAX) return;
    uint64_t arenas = limit / ArenaShare;
    // The arena count follows the limit but stays within 1 to 64, as each malloc arena reserves
    // address space of its own.
    mallopt(M_ARENA_MAX, static_cast<int>(arenas < 1 ? 1 : arenas > 64 ? 64 : arenas));
}

void returnFreedMemory() { malloc_trim(0); }

namespace {

uint64_t watchedBudget = UINT64_MAX;

void* watch(void*) {
    const struct timespec interval = {0, static_cast<long>(WatchIntervalMs) * 1000000L};
    for (;;) {
        nanosleep(&interval, nullptr);
        if (residentBytes() > watchedBudget) {
            WorkerThreadScope beside;  // the run's own threads go on until the exit
            onMemoryExhausted();
        }
    }
    return nullptr;
}

}  // namespace

void watchResidentMemory(uint64_t budget) {
    if (budget == UINT64_MAX || watchedBudget != UINT64_MAX) return;
    // Set before the thread starts, because watch reads it without a lock; it also makes any later
    // call return early.
    watchedBudget = budget;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    // Without the watcher the run goes on as before: the kernel's limits still hold.
    pthread_create(&thread, &attributes, watch, nullptr);
    pthread_attr_destroy(&attributes);
}
