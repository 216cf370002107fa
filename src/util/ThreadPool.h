#ifndef VEXIL_UTIL_THREADPOOL_H
#define VEXIL_UTIL_THREADPOOL_H

#include <cstdint>
#include <functional>

// The number of threads that a jobs setting asks for: jobs itself, or one per
// hardware thread when 0.
unsigned threadsForJobs(unsigned jobs);

// Calls work(item, worker) once for every item below count, on up to threads
// threads, the caller's among them; worker (below threads) names the thread,
// so that work can keep per-thread state. Items are handed out in increasing
// order. When a call throws, no further item is handed out, and the first
// exception is rethrown here once every thread has stopped. With one thread,
// or when no thread can be started, everything runs on the caller's.
void runParallel(uint32_t count, unsigned threads, const std::function<void(uint32_t item, unsigned worker)>& work);

#endif
