#include "util/Memory.h"

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "report/ErrorStream.h"
#include "report/Messages.h"
#include "util/OutputFile.h"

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

MemoryFiles files;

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

// The text of a small file into buffer, without allocating; false when it cannot be read or is empty.
bool readSmallFile(const char* path, char* buffer, size_t size) {
    int fd = open(path, O_RDONLY);
    if (fd < 0) return false;
    size_t got = 0;
    while (got + 1 < size) {
        ssize_t n = read(fd, buffer + got, size - 1 - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    buffer[got] = 0;
    return got > 0;
}

// The lowest number in the file `name` of dir and of each directory above it, up to top.
uint64_t lowestUpwards(std::string dir, const std::string& top, const char* name) {
    uint64_t limit = UINT64_MAX;
    for (;;) {
        limit = lowest(limit, readNumber((dir + "/" + name).c_str()));
        if (dir.size() <= top.size()) return limit;
        dir.erase(dir.rfind('/'));
    }
}

}  // namespace

void setMemoryFiles(const MemoryFiles& given) { files = given; }

uint64_t cgroupMemoryLimit(const char* cgroupText, const char* root) {
    uint64_t limit = UINT64_MAX;
    const std::string top = root;
    for (const char* line = cgroupText; line && *line;) {
        const char* end = std::strchr(line, '\n');
        std::string entry(line, end ? size_t(end - line) : std::strlen(line));
        line = end ? end + 1 : nullptr;
        // ID:CONTROLLERS:PATH, the path absolute; it may hold colons.
        size_t first = entry.find(':');
        size_t second = first == std::string::npos ? first : entry.find(':', first + 1);
        if (second == std::string::npos || second + 1 >= entry.size() || entry[second + 1] != '/') continue;
        std::string controllers = "," + entry.substr(first + 1, second - first - 1) + ",";
        std::string path = entry.substr(second + 1);
        while (!path.empty() && path.back() == '/') path.pop_back();  // the root group: empty
        if (path.find("/..") != std::string::npos) continue;         // outside the mount: not ours to read
        if (entry.compare(0, first, "0") == 0 && controllers == ",,")
            limit = lowest(limit, lowestUpwards(top + path, top, "memory.max"));
        else if (controllers.find(",memory,") != std::string::npos)
            limit = lowest(limit, lowestUpwards(top + "/memory" + path, top + "/memory", "memory.limit_in_bytes"));
    }
    return limit;
}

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

uint64_t physicalMemoryBudget() {
    std::string text(8192, '\0');
    uint64_t budget = UINT64_MAX;
    if (readSmallFile(files.selfCgroup, &text[0], text.size())) budget = cgroupMemoryLimit(text.c_str(), files.cgroupRoot);
    if (readSmallFile(files.meminfo, &text[0], text.size())) {
        uint64_t available = availableMemory(text.c_str());
        if (available) budget = lowest(budget, available + residentBytes());
    }
    return budget;
}

uint64_t memoryBudget() { return lowest(addressSpaceLimit(), physicalMemoryBudget()); }

uint64_t memoryLeft() {
    char text[128];
    unsigned long long size = 0, resident = 0;
    if (!readSmallFile("/proc/self/statm", text, sizeof text) || std::sscanf(text, "%llu %llu", &size, &resident) != 2)
        return UINT64_MAX;
    const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    auto less = [](uint64_t limit, uint64_t used) { return limit == UINT64_MAX ? limit : limit > used ? limit - used : 0; };
    return lowest(less(addressSpaceLimit(), size * page), less(physicalMemoryBudget(), resident * page));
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
constexpr unsigned WatchedSlots = 256;
std::atomic<int> watched[WatchedSlots];  // the pids of the watched workers, 0 in a free slot

// The number after the first occurrence of field in text, 0 without it.
uint64_t fieldOf(const char* text, const char* field) {
    const char* at = std::strstr(text, field);
    return at ? std::strtoull(at + std::strlen(field), nullptr, 10) : 0;
}

// A process's proportional share of its resident pages, in bytes; its resident size where smaps_rollup is missing.
uint64_t proportionalBytes(const char* pid, char* text, size_t size) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%s/smaps_rollup", pid);
    if (readSmallFile(path, text, size)) return fieldOf(text, "\nPss:") << 10;
    std::snprintf(path, sizeof path, "/proc/%s/statm", pid);
    if (!readSmallFile(path, text, size)) return 0;
    unsigned long long pages = 0, resident = 0;
    if (std::sscanf(text, "%llu %llu", &pages, &resident) != 2) return 0;
    return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// What the process and its watched workers hold.
uint64_t heldBytes(char* text, size_t size) {
    uint64_t workers = 0;
    bool any = false;
    for (std::atomic<int>& slot : watched) {
        int pid = slot.load();
        if (pid <= 0) continue;
        char name[16];
        std::snprintf(name, sizeof name, "%d", pid);
        workers += proportionalBytes(name, text, size);
        any = true;
    }
    return any ? workers + proportionalBytes("self", text, size) : residentBytes();
}

void* watch(void*) {
    const struct timespec interval = {0, static_cast<long>(WatchIntervalMs) * 1000000L};
    static char text[4096];  // the one watcher's: off its small stack
    for (;;) {
        nanosleep(&interval, nullptr);
        uint64_t held = heldBytes(text, sizeof text);
        bool exhausted = held > watchedBudget;
        // Read each time: what the machine has left falls as other processes grow.
        if (!exhausted && held > MemoryReserve && readSmallFile(files.meminfo, text, sizeof text)) {
            uint64_t available = availableMemory(text);
            exhausted = available > 0 && available < MemoryReserve;
        }
        if (exhausted) {
            WorkerThreadScope beside;  // the run's own threads go on until the exit
            removePendingTemporary();  // the output stays as it was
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

void watchProcess(int pid) {
    for (std::atomic<int>& slot : watched) {
        int free = 0;
        if (slot.compare_exchange_strong(free, pid)) return;
    }
}

void unwatchProcess(int pid) {
    for (std::atomic<int>& slot : watched) {
        int expected = pid;
        if (slot.compare_exchange_strong(expected, 0)) return;
    }
}
