#ifndef VEXIL_UTIL_INORDER_H
#define VEXIL_UTIL_INORDER_H

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// Hands items on in their order although they are done in any order, on any
// thread: once every item before it is done, deliver(item) is called, one
// item at a time and in increasing order, on the thread whose item completed
// the run.
class InOrder {
public:
    InOrder(uint32_t count, std::function<void(uint32_t item)> deliver);
    InOrder(const InOrder&) = delete;
    InOrder& operator=(const InOrder&) = delete;

    // Item is done; each item once.
    void done(uint32_t item);
    // The items delivered so far: every item below it.
    uint32_t delivered();

private:
    std::function<void(uint32_t)> deliver;
    std::mutex lock;  // guards finished and next, and serialises deliver
    std::vector<bool> finished;
    uint32_t next = 0;  // the first item not delivered
};

#endif
