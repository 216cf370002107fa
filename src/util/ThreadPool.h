#ifndef VEXIL_UTIL_THREADPOOL_H
#define VEXIL_UTIL_THREADPOOL_H

#include <cstdint>
#include <functional>

// Units of work (items times the events each may visit) below which one more
// thread costs more to start than it saves.
constexpr uint64_t WorkPerThread = 2048;

// Under an address-space limit, the default thread count leaves each thread
// this much of the limit (its stack, its share of the allocator and of the
// parallel instances), so that a limit one thread fits in does not fail for
// the default count.
constexpr uint64_t AddressSpacePerThread = 64ull << 20;

// The CPUs the process may run on (its affinity mask), at least 1.
unsigned availableCpus();

// The number of threads that a jobs setting asks for: jobs itself, or when 0
// one per CPU the process may run on, but no more than one per WorkPerThread
// units of work, so that a small input runs on the caller alone; either way
// no more than one per AddressSpacePerThread of an address-space limit (and
// one more).
unsigned threadsForJobs(unsigned jobs, uint64_t work = UINT64_MAX);

// The stack of each thread that runParallel starts: the usual 8 MB, or under
// an address-space limit 1/64 of it, at least 256 KB, so that the stacks of
// many threads do not take the limit of a run that one thread fits in.
size_t workerStackBytes();

// Calls work(item, worker) once for every item below count, on up to threads
// threads, the caller's among them; worker (below threads) names the thread,
// so that work can keep per-thread state. Items are handed out in increasing
// order. When a call throws, no further item is handed out, and the first
// exception is rethrown here once every thread has stopped. With one thread,
// or when no thread can be started, everything runs on the caller's.
void runParallel(uint32_t count, unsigned threads, const std::function<void(uint32_t item, unsigned worker)>& work);

// The same, where item i is expected to hold memory in proportion to
// weight[i]. While the process holds less than half its memory budget, items
// start as above. Once it holds more, memory is the limit: an item starts only
// while the weights of the items running beside it and its own add up to at
// most budget, or when it would run alone, and a thread that may not start the
// next item waits for one to end, so that the largest items do not all run at
// once; after an item of at least a quarter of the budget, the memory it freed
// goes back to the system, where the next item, whatever its thread, can take it.
void runParallel(uint32_t count, unsigned threads, const std::function<void(uint32_t item, unsigned worker)>& work,
                 const uint64_t* weight, uint64_t budget);

#endif
