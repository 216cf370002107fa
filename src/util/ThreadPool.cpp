#include "util/ThreadPool.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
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
    if (jobs > 0) return jobs;
    uint64_t threads = availableCpus();
    uint64_t wanted = 1 + work / WorkPerThread;
    if (wanted < threads) threads = wanted;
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
    Pool(uint32_t count, const std::function<void(uint32_t, unsigned)>& work) : count(count), work(work) {}

    void serve(unsigned worker) {
        for (;;) {
            if (failed.load()) return;
            uint32_t item = next++;
            if (item >= count) return;
            try {
                work(item, worker);
            } catch (...) {
                std::lock_guard<std::mutex> guard(lock);
                if (!first) first = std::current_exception();
                failed = true;
                return;
            }
        }
    }

    void rethrow() {
        if (first) std::rethrow_exception(first);
    }

private:
    const uint32_t count;
    const std::function<void(uint32_t, unsigned)>& work;
    std::atomic<uint32_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex lock;
    std::exception_ptr first;
};

}  // namespace

void runParallel(uint32_t count, unsigned threads, const std::function<void(uint32_t, unsigned)>& work) {
    if (threads > count) threads = count;
    if (threads <= 1) {
        for (uint32_t i = 0; i < count; i++) work(i, 0);
        return;
    }
    Pool pool(count, work);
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
    pool.rethrow();
}
