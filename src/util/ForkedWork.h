#ifndef VEXIL_UTIL_FORKEDWORK_H
#define VEXIL_UTIL_FORKEDWORK_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Calls work(item) once for every item below count on up to `processes`
// child processes forked from the caller, each a copy-on-write copy of its
// memory, so that work may use state that is one per process (and the
// structures the caller built before). The caller must run no other thread
// than the memory watcher, which the children's memory is counted by.
// Items are handed out in increasing order, in runs of neighbours, from a
// counter the children share; results[item] is the text work returned for it, sent back over a
// pipe. A child that ends otherwise than after its last item (an error that
// exits, a signal) ends the run with an error, as a failure of the caller
// would: the other children are stopped and reaped, what the failing child
// wrote to the error stream is written, then "Error: NAME: the worker process
// died of signal N (its description)" or "... ended with status N", where
// NAME is name(item) of the item it was working on ("item N" without name),
// and the process exits with status 2. With processes below 2, or
// when no child can be started, the items run in the caller. done, when
// set, is called in the caller as each result arrives, in the order they
// arrive.
void runForked(uint32_t count, unsigned processes, const std::function<std::string(uint32_t item)>& work,
               std::vector<std::string>& results, const std::function<void(uint32_t item)>& done = nullptr,
               const std::function<std::string(uint32_t item)>& name = nullptr);

#endif
