#ifndef VEXIL_UTIL_THREADPOOL_H
#define VEXIL_UTIL_THREADPOOL_H

#include <cstdint>
#include <functional>

// Units of work (items times the events each may visit) below which one more
// thread costs more to start than it saves.
constexpr uint64_t WorkPerThread = 2048;

// The number of threads that a jobs setting asks for: jobs itself, or when 0
// one per hardware thread, but no more than one per WorkPerThread units of
// work, so that a small input runs on the caller alone.
unsigned threadsForJobs(unsigned jobs, uint64_t work = UINT64_MAX);

// Calls work(item, worker) once for every item below count, on up to threads
// threads, the caller's among them; worker (below threads) names the thread,
// so that work can keep per-thread state. Items are handed out in increasing
// order. When a call throws, no further item is handed out, and the first
// exception is rethrown here once every thread has stopped. With one thread,
// or when no thread can be started, everything runs on the caller's.
void runParallel(uint32_t count, unsigned threads, const std::function<void(uint32_t item, unsigned worker)>& work);

#endif
