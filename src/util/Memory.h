#ifndef VEXIL_UTIL_MEMORY_H
#define VEXIL_UTIL_MEMORY_H

#include <cstddef>
#include <cstdint>

// realloc that never returns null: a failure ends the run with "memory overflow".
// A size of 0 frees the block and returns null.
void* reallocOrDie(void* block, size_t bytes);
// An array that would outgrow its 32-bit count: "memory overflow" as well.
[[noreturn]] void onArrayTooLarge();

// The address space the process may take (the lower of RLIMIT_AS and
// RLIMIT_DATA), UINT64_MAX when neither is set.
uint64_t addressSpaceLimit();

// Where the limits are read from: the system's files, or a test's copies.
// Set before the watcher starts.
struct MemoryFiles {
    const char* meminfo = "/proc/meminfo";
    const char* selfCgroup = "/proc/self/cgroup";  // the process's control groups
    const char* cgroupRoot = "/sys/fs/cgroup";     // where their file systems are mounted
};
void setMemoryFiles(const MemoryFiles& files);

// The lowest memory limit of the control groups that cgroupText (the text of
// /proc/self/cgroup) names and of their ancestors, read under root: a v2
// group's memory.max, a v1 group's memory/PATH/memory.limit_in_bytes;
// UINT64_MAX when none is set.
uint64_t cgroupMemoryLimit(const char* cgroupText, const char* root);

// Bytes of physical memory the run may hold: its control group's limit and the
// memory available now (/proc/meminfo) plus what the process holds, whichever
// is lower; UINT64_MAX when neither is known.
uint64_t physicalMemoryBudget();

// The same, bounded by the address-space limit as well.
uint64_t memoryBudget();

// What the process may still take: the address-space limit less its virtual
// size, and the physical budget less what it holds, whichever is lower.
uint64_t memoryLeft();

// From the text of /proc/meminfo: MemAvailable (else MemTotal) in bytes, 0
// when the text has neither.
uint64_t availableMemory(const char* meminfo);

// Under an address-space limit, bounds what every thread reserves beyond its
// stack: at most one allocator arena per ArenaShare bytes of the limit (each
// arena reserves 64 MB of address space, touched or not). Without a limit the
// allocator is left as it is. Call before any thread starts.
constexpr uint64_t ArenaShare = 512ull << 20;
void fitAllocatorToLimits();

// The process's resident bytes (/proc/self/statm), 0 when unknown. Allocates nothing.
uint64_t residentBytes();

// Gives the memory that is free in the allocator's arenas back to the system.
void returnFreedMemory();

// Starts a thread that, every WatchIntervalMs milliseconds, reads the resident
// size of the process and of the worker processes it watches, and ends the run
// with "memory overflow" once they pass the budget, or once the memory that
// the machine has available falls below MemoryReserve while they hold more
// than that: before the machine is exhausted, whatever else runs on it. A run
// that stays within the budget is not touched. Once per process; a budget of
// UINT64_MAX starts nothing. The thread allocates nothing and takes no lock,
// so the process may fork beside it.
constexpr unsigned WatchIntervalMs = 50;
constexpr uint64_t MemoryReserve = 64ull << 20;
void watchResidentMemory(uint64_t budget);

// A forked worker whose memory the watcher counts with the process's until
// unwatchProcess; up to 256 at once, others are not counted. While workers
// are watched each process counts its proportional share of the pages they
// share (Pss), so that copy-on-write pages count once.
void watchProcess(int pid);
void unwatchProcess(int pid);

#endif
