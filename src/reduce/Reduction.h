#ifndef VEXIL_DRIVER_REDUCTION_H
#define VEXIL_DRIVER_REDUCTION_H

#include <string>

#include "model/Net.h"
#include "util/GrowableArray.h"

// A concurrency reduction: t waits for an occurrence of one transition of set,
// through an implied place with n initial tokens. Kind 3: the set is put before t.
struct Reduction {
    uint32_t kind = 3;
    Transition* t = nullptr;
    uint32_t n = 0;
    GrowableArray<Transition*> set;  // transitions not owned
};

// "{a,b} --> t", "a -1-> t", "{} --> t": the printed line, without line end.
std::string toText(const Reduction& reduction);

#endif
