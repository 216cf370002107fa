#include "util/ThreadPool.h"

#include <atomic>
#include <cassert>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "report/ErrorStream.h"

unsigned threadsForJobs(unsigned jobs, uint64_t work) {
    if (jobs > 0) return jobs;
    uint64_t hardware = std::thread::hardware_concurrency();
    if (hardware == 0) hardware = 1;
    uint64_t wanted = 1 + work / WorkPerThread;
    return static_cast<unsigned>(wanted < hardware ? wanted : hardware);
}

namespace {

class Pool {
public:
    Pool(uint32_t count, const std::function<void(uint32_t, unsigned)>& work) : count(count), work(work) {}

    void serve(unsigned worker) {
        [[maybe_unused]] uint64_t last = UINT64_MAX;
        for (;;) {
            if (failed.load()) return;
            uint64_t item = next++;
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
                return;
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
    // Every thread takes one number past count before it stops: 64 bits, so
    // that this cannot wrap round to an item already handed out.
    std::atomic<uint64_t> next{0};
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
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    // Counted from before the first start until after the last join: a fatal
    // exit on any thread meanwhile must not run static destructors.
    WorkerThreadScope running;
    for (unsigned w = 1; w < threads; w++) {
        try {
            helpers.emplace_back([&pool, w] { pool.serve(w); });
        } catch (const std::system_error&) {
            break;  // no more threads to be had: go on with those started
        }
    }
    pool.serve(0);
    for (std::thread& helper : helpers) helper.join();
    pool.finish();
}
