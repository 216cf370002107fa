#include "util/ThreadPool.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cassert>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "report/ErrorStream.h"
#include "util/Memory.h"

unsigned availableCpus() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int n = CPU_COUNT(&set);
        if (n > 0) return static_cast<unsigned>(n);
    }
    unsigned hardware = std::thread::hardware_concurrency();
    return hardware > 0 ? hardware : 1;
}

unsigned threadsForJobs(unsigned jobs, uint64_t work) {
    uint64_t threads = jobs;
    if (jobs == 0) {
        threads = availableCpus();
        uint64_t wanted = 1 + work / WorkPerThread;
        if (wanted < threads) threads = wanted;
    }
    // Asked for or not, no more threads than the address space holds: their stacks alone could take all of it.
    uint64_t limit = addressSpaceLimit();
    if (limit != UINT64_MAX && 1 + limit / AddressSpacePerThread < threads) threads = 1 + limit / AddressSpacePerThread;
    return static_cast<unsigned>(threads);
}

size_t workerStackBytes() {
    const uint64_t usual = 8ull << 20, least = 256ull << 10;
    uint64_t limit = addressSpaceLimit();
    if (limit == UINT64_MAX || limit / 64 >= usual) return usual;
    return static_cast<size_t>(limit / 64 > least ? limit / 64 : least);
}

namespace {

class Pool {
public:
    Pool(uint32_t count, const std::function<void(uint32_t, unsigned)>& work, const uint64_t* weight, uint64_t budget)
        : count(count), work(work), weight(weight), budget(budget), pressure(weight ? memoryBudget() / 2 : 0) {}

    void serve(unsigned worker) {
        [[maybe_unused]] uint64_t last = UINT64_MAX;
        for (;;) {
            if (failed.load()) return;
            uint64_t item = weight ? admit() : next++;
            if (item >= count) return;
            // Each thread sees its items in increasing order, as they are handed out.
            assert(last == UINT64_MAX || last < item);
            last = item;
            try {
                work(static_cast<uint32_t>(item), worker);
            } catch (...) {
                std::lock_guard<std::mutex> guard(lock);
                if (!first) first = std::current_exception();
                failed = true;
                if (weight) released.notify_all();
                return;
            }
            if (weight) {
                if (4 * weight[item] >= budget && pressed()) returnFreedMemory();
                std::lock_guard<std::mutex> guard(lock);
                running -= weight[item];
                runningItems--;
                released.notify_all();
            }
        }
    }

    // After every thread has stopped: each item was handed out, unless a call threw.
    void finish() {
        if (first) std::rethrow_exception(first);
        assert(next.load() >= count);
    }

private:
    const uint32_t count;
    const std::function<void(uint32_t, unsigned)>& work;
    const uint64_t* const weight;  // null: no admission
    const uint64_t budget;
    const uint64_t pressure;  // resident bytes from which memory is the limit
    // Every thread takes one number past count before it stops: 64 bits, so
    // that this cannot wrap round to an item already handed out.
    std::atomic<uint64_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex lock;
    std::exception_ptr first;
    // Admission, under lock: the weights and the number of the items running.
    std::condition_variable released;
    uint64_t running = 0;
    uint32_t runningItems = 0;

    bool pressed() const { return residentBytes() > pressure; }

    // The next item once it fits beside those running; count when none is left.
    uint32_t admit() {
        std::unique_lock<std::mutex> guard(lock);
        for (;;) {
            uint64_t item = next.load();
            if (item >= count || failed.load()) return count;
            if (runningItems == 0 || running + weight[item] <= budget || !pressed()) {
                next++;
                running += weight[item];
                runningItems++;
                return static_cast<uint32_t>(item);
            }
            released.wait(guard);
        }
    }
};

}  // namespace

void runParallel(uint32_t count, unsigned threads, const std::function<void(uint32_t, unsigned)>& work) {
    runParallel(count, threads, work, nullptr, 0);
}

void runParallel(uint32_t count, unsigned threads, const std::function<void(uint32_t, unsigned)>& work,
                 const uint64_t* weight, uint64_t budget) {
    if (threads > count) threads = count;
    if (threads <= 1) {
        for (uint32_t i = 0; i < count; i++) work(i, 0);
        return;
    }
    Pool pool(count, work, weight, budget);
    struct Helper {
        Pool* pool;
        unsigned worker;
        pthread_t thread;
    };
    std::vector<Helper> helpers(threads - 1);
    // Counted from before the first start until after the last join: a fatal
    // exit on any thread meanwhile must not run static destructors.
    WorkerThreadScope running;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, workerStackBytes());
    unsigned started = 0;
    for (Helper& h : helpers) {
        h = Helper{&pool, started + 1, pthread_t()};
        auto serve = [](void* helper) -> void* {
            Helper* self = static_cast<Helper*>(helper);
            self->pool->serve(self->worker);
            return nullptr;
        };
        if (pthread_create(&h.thread, &attributes, serve, &h) != 0) break;  // go on with those started
        started++;
    }
    pthread_attr_destroy(&attributes);
    pool.serve(0);
    for (unsigned i = 0; i < started; i++) pthread_join(helpers[i].thread, nullptr);
    pool.finish();
}
