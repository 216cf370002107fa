#ifndef VEXIL_REDUCE_REDUCTION_H
#define VEXIL_REDUCE_REDUCTION_H

#include <string>

#include "model/Net.h"
#include "util/GrowableArray.h"

// Record kinds; this program makes only the one below.
enum : uint32_t {
    ReductionSetBefore = 3,  // the set is put before t
};

// A concurrency reduction: t waits for an occurrence of one transition of set,
// through an implied place with n initial tokens.
struct Reduction {
    uint32_t kind = ReductionSetBefore;
    Transition* t = nullptr;
    uint32_t n = 0;
    GrowableArray<Transition*> set;  // transitions not owned
};

// "{a,b} --> t", "a -1-> t", "{} --> t": the printed line, without line end.
std::string toText(const Reduction& reduction);

#endif
