/*
 * Each finished item sets a flag, and a cursor crosses the unbroken run of flags, delivering as it
 * goes.
 */
#include "util/InOrder.h"

#include <cassert>

InOrder::InOrder(uint32_t count, std::function<void(uint32_t)> deliver)
    : deliver(std::move(deliver)), finished(count, false) {}

void InOrder::done(uint32_t item) {
    std::lock_guard<std::mutex> guard(lock);
    assert(item < finished.size() && !finished[item]);
    finished[item] = true;
    // The lock is held during deliver, so deliver must not call done() or delivered().
    for (; next < finished.size() && finished[next]; next++) deliver(next);
}

uint32_t InOrder::delivered() {
    std::lock_guard<std::mutex> guard(lock);
    return next;
}
