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

// Bytes of physical memory the run may hold: the address-space limit, the
// memory that was available when the run began (/proc/meminfo) plus what the
// process held then, and the control group's memory.max, whichever is lowest;
// UINT64_MAX when none is known.
uint64_t memoryBudget();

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

// Starts a thread that reads the resident size every WatchInterval
// milliseconds and ends the run with "memory overflow" once it passes the
// budget, before the machine is exhausted. A run that stays within the budget
// is not touched. Once per process; a budget of UINT64_MAX starts nothing.
constexpr unsigned WatchIntervalMs = 50;
void watchResidentMemory(uint64_t budget);

#endif
