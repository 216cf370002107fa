#ifndef VEXIL_MODEL_PREFIX_H
#define VEXIL_MODEL_PREFIX_H

#include <cstdio>

#include "model/Net.h"

class Event;

// An instance of a place. Its preset is its producer (none for the initial cut).
class Condition : public Node {
public:
    uint32_t placeIndex = 0;  // file value, kept until the label is resolved
    GrowableArray<Event*> consumers;  // the postset, sorted by number
    Place* place = nullptr;
    Event* producer = nullptr;

    Condition() : consumers(4) {}
    void sortPostset() { consumers.sort(compareByNumber); }
    // True when the producer is a cut-off event.
    bool isCutOff() const;
};

// Whether an event is a cut-off, and with which correspondent.
struct CutOffState {
    enum Kind : uint8_t { None, InitialConfiguration, NoCorrespondent, CorrespondentEvent };
    Kind kind = None;
    Event* correspondent = nullptr;  // only for CorrespondentEvent
};

// An instance of a transition.
class Event : public Node {
public:
    uint32_t transitionIndex = 0;  // file value, kept until the label is resolved
    GrowableArray<Condition*> postset;  // sorted by number
    GrowableArray<Condition*> preset;   // sorted by number
    Transition* transition = nullptr;
    CutOffState cutOff;

    void sortPreset() { preset.sort(compareByNumber); }
    void sortPostset() { postset.sort(compareByNumber); }
    bool isCutOff() const { return cutOff.kind != CutOffState::None; }
};

// The finite complete prefix: conditions and events in file order, and the net it unfolds.
class Prefix : public NetBase {
public:
    Net* net = nullptr;  // not owned: the driver destroys it just before the prefix

    uint32_t conditionCount() const { return placeLike.count; }
    uint32_t eventCount() const { return transitionLike.count; }
    Condition* condition(uint32_t i) const { return static_cast<Condition*>(placeLike[i]); }
    Event* event(uint32_t i) const { return static_cast<Event*>(transitionLike[i]); }
    void reserveConditions(uint32_t n) { placeLike.reserve(n); }
    void reserveEvents(uint32_t n) { transitionLike.reserve(n); }

    // Reads a prefix file into this empty prefix, then interprets the labels
    // unless reading reported an error. Ends the process on unreadable input.
    void load(const char* path);
    // The same from an open stream; name stands for it in messages.
    void loadStream(FILE* in, const char* name);
};

// A new prefix, loaded from the path, with its net attached.
Prefix* loadPrefix(const char* path);
// A new prefix, loaded from an open stream (left open), with its net attached.
Prefix* loadPrefixStream(FILE* in, const char* name);

#endif
