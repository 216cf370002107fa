#ifndef VEXIL_MODEL_NET_H
#define VEXIL_MODEL_NET_H

#include <string>

#include "model/Node.h"
#include "util/GrowableArray.h"

class Place;
class Transition;
struct Signal;

// Places and transitions record both ends of every arc, sorted by number.
// The narrow fields come first, in the room after the number: a net may have
// millions of nodes.
class Place : public Node {
public:
    uint32_t initialTokens = 0;  // plain tokens of the initial marking
    std::string label;
    GrowableArray<Transition*> preset;
    GrowableArray<Transition*> postset;

    const char* name() const { return label.c_str(); }
    void sortPreset() { preset.sort(compareByNumber); }
    void sortPostset() { postset.sort(compareByNumber); }
};

class Transition : public Node {
public:
    char sign = 0;          // '+', '-' or 0
    std::string label;      // full label from the file, printed as it stands
    Signal* signal = nullptr;
    GrowableArray<Place*> preset;
    GrowableArray<Place*> postset;

    const char* name() const { return label.c_str(); }
    void sortPreset() { preset.sort(compareByNumber); }
    void sortPostset() { postset.sort(compareByNumber); }
};

// Owner of the place-like and transition-like nodes of a net or a prefix.
class NetBase {
public:
    NetBase() : placeLike(100), transitionLike(100) {}
    NetBase(const NetBase&) = delete;
    NetBase& operator=(const NetBase&) = delete;
    virtual ~NetBase();

    uint32_t placeLikeCount() const { return placeLike.count; }
    uint32_t transitionLikeCount() const { return transitionLike.count; }
    void appendPlaceLike(Node* node) { placeLike.append(node); }
    void appendTransitionLike(Node* node) { transitionLike.append(node); }

protected:
    GrowableArray<Node*> placeLike;       // owned
    GrowableArray<Node*> transitionLike;  // owned
};

enum SignalType : uint32_t { SignalOutput = 0, SignalInternal = 1, SignalInput = 2, SignalDummy = 3 };

struct Signal {
    uint32_t index = 0;         // position in the net's sorted signal list
    SignalType type = SignalDummy;
    std::string name;
    uint32_t initialValue = 0;  // 0 or 1; 2 only while initial values are derived
    bool dead = false;
};

class Net : public NetBase {
public:
    uint32_t outputCount = 0;
    uint32_t internalCount = 0;
    uint32_t inputCount = 0;
    uint32_t dummyCount = 0;
    GrowableArray<Signal*> signals;  // owned, in signal order

    ~Net() override;

    uint32_t placeCount() const { return placeLike.count; }
    uint32_t transitionCount() const { return transitionLike.count; }
    // 0-based index: place(i) has number i + 1.
    Place* place(uint32_t i) const { return static_cast<Place*>(placeLike[i]); }
    Transition* transition(uint32_t i) const { return static_cast<Transition*>(transitionLike[i]); }
    void reservePlaces(uint32_t n) { placeLike.reserve(n); }
    void reserveTransitions(uint32_t n) { transitionLike.reserve(n); }
};

#endif
