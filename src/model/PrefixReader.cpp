#include "model/PrefixReader.h"

#include <sys/stat.h>

#include <cassert>
#include <cstdio>
#include <string>
#include <vector>

#include "report/Messages.h"
#include "model/Labels.h"

namespace {

const uint32_t NoCorrespondentWord = 0xFFFFFFFFu;

// Reads the input as it goes, never beyond the last transition name. Every read
// that runs past the end, and every field outside the format, ends the run with
// the syntax error. Of a regular file the size is known, so a count whose
// records cannot fit in the rest is rejected before anything is reserved; other
// inputs (pipes, devices, memory streams) have no size, and there nodes are
// made only as their records are read.
class StreamCursor {
public:
    StreamCursor(FILE* in, const char* inputName) : in(in), inputName(inputName) {
        struct stat s;
        int fd = fileno(in);
        off_t at;
        if (fd >= 0 && fstat(fd, &s) == 0 && S_ISREG(s.st_mode) && (at = ftello(in)) >= 0) {
            sized = true;
            left = s.st_size > at ? static_cast<uint64_t>(s.st_size - at) : 0;
        }
    }

    [[noreturn]] void fail() const { failFatal("incorrect syntax of %s", inputName); }

    uint32_t word() {
        unsigned char p[4];
        if (std::fread(p, 1, 4, in) != 4) fail();
        consume(4);
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
               static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    }

    void byte() {
        if (std::getc(in) == EOF) fail();
        consume(1);
    }

    // A zero-terminated name of at most maxLength bytes before its terminator.
    void name(std::string& out, uint32_t maxLength) {
        out.clear();
        for (int c; (c = std::getc(in)) != 0;) {
            if (c == EOF || out.size() == maxLength) fail();
            out.push_back(static_cast<char>(c));
        }
        consume(out.size() + 1);
    }

    // A count of records that each take at least 'unit' bytes, on top of
    // 'alsoNeeded' bytes that must follow: of a regular file, rejected when
    // they cannot fit.
    uint32_t count(uint64_t unit, uint64_t alsoNeeded = 0) {
        uint32_t n = word();
        if (sized && n * unit + alsoNeeded > left) fail();
        return n;
    }

    // How many of n counted records may be reserved before they are read.
    uint32_t reservable(uint32_t n) const { return sized ? n : 0; }

private:
    FILE* in;
    const char* inputName;
    bool sized = false;
    uint64_t left = 0;  // bytes after the read position, when sized

    void consume(uint64_t n) { left = left > n ? left - n : 0; }
};

void readConditionsAndEvents(Prefix& prefix, StreamCursor& in) {
    // Each node is made when its first word has been read, so that memory
    // follows what the input holds, not what its counts claim.
    uint32_t conditionCount = in.count(12);
    prefix.reserveConditions(in.reservable(conditionCount));
    uint32_t eventCount = in.count(4, 12ull * conditionCount);
    prefix.reserveEvents(in.reservable(eventCount));
    for (uint32_t i = 0; i < eventCount; i++) {
        uint32_t label = in.word();
        Event* e = new Event();
        e->number = i + 1;
        e->transitionIndex = label;
        prefix.appendTransitionLike(e);
    }

    for (uint32_t i = 0; i < conditionCount; i++) {
        uint32_t place = in.word();
        Condition* c = new Condition();
        c->number = i + 1;
        c->placeIndex = place;
        prefix.appendPlaceLike(c);
        uint32_t producer = in.word();
        if (producer > eventCount) in.fail();
        if (producer) {
            c->producer = prefix.event(producer - 1);
            c->producer->postset.append(c);
        }
        for (uint32_t consumer; (consumer = in.word()) != 0;) {
            if (consumer > eventCount) in.fail();
            Event* e = prefix.event(consumer - 1);
            c->consumers.append(e);
            e->preset.append(c);
        }
    }
}

// Sorts what the records filled in any order; the arcs of the net come later.
void sortPrefixArcs(Prefix& prefix) {
    for (uint32_t i = 0; i < prefix.conditionCount(); i++) prefix.condition(i)->sortPostset();
    for (uint32_t i = 0; i < prefix.eventCount(); i++) {
        prefix.event(i)->sortPreset();
        prefix.event(i)->sortPostset();
    }
}

// One pair of the cut-off list (cutOff not 0); false when an index is out of range.
bool recordCutOff(Prefix& prefix, uint32_t cutOff, uint32_t correspondent) {
    uint32_t eventCount = prefix.eventCount();
    if (cutOff > eventCount) return false;
    CutOffState& state = prefix.event(cutOff - 1)->cutOff;
    state.correspondent = nullptr;
    if (correspondent == 0) {
        state.kind = CutOffState::InitialConfiguration;
    } else if (correspondent == NoCorrespondentWord) {
        state.kind = CutOffState::NoCorrespondent;
    } else {
        if (correspondent > eventCount) return false;
        state.kind = CutOffState::CorrespondentEvent;
        state.correspondent = prefix.event(correspondent - 1);
    }
    return true;
}

void readCutOffs(Prefix& prefix, StreamCursor& in) {
    for (uint32_t cutOff; (cutOff = in.word()) != 0;) {
        uint32_t correspondent = in.word();
        if (!recordCutOff(prefix, cutOff, correspondent)) in.fail();
    }
}

void skipSection(StreamCursor& in) {
    while (in.word() != 0)
        while (in.word() != 0) {}
}

void readNet(Net& net, StreamCursor& in) {
    uint32_t placeCount = in.count(1, 8);  // T and L follow
    net.reservePlaces(in.reservable(placeCount));
    uint32_t transitionCount = in.count(1, 4ull + placeCount + 1);  // L, place names, separator
    net.reserveTransitions(in.reservable(transitionCount));
    uint32_t maxLength = in.word();
    std::string label;
    for (uint32_t i = 0; i < placeCount; i++) {
        in.name(label, maxLength);
        Place* p = new Place();
        p->number = i + 1;
        p->label = label;
        net.appendPlaceLike(p);
    }
    in.byte();  // separator, value not checked
    for (uint32_t i = 0; i < transitionCount; i++) {
        in.name(label, maxLength);
        Transition* t = new Transition();
        t->number = i + 1;
        t->label = label;
        net.appendTransitionLike(t);
    }
}

// False when a label is out of range.
bool resolveLabels(Prefix& prefix) {
    const Net& net = *prefix.net;
    for (uint32_t i = 0; i < prefix.conditionCount(); i++) {
        Condition* c = prefix.condition(i);
        if (c->placeIndex == 0 || c->placeIndex > net.placeCount()) return false;
        c->place = net.place(c->placeIndex - 1);
    }
    for (uint32_t i = 0; i < prefix.eventCount(); i++) {
        Event* e = prefix.event(i);
        if (e->transitionIndex == 0 || e->transitionIndex > net.transitionCount()) return false;
        e->transition = net.transition(e->transitionIndex - 1);
    }
    return true;
}

// The arcs of each transition come from its first event in file order. Every
// arc list is reserved to its exact size first: nodes without arcs take no room.
void rebuildArcs(Prefix& prefix) {
    Net& net = *prefix.net;
    std::vector<Event*> first;  // per transition with arcs, the event they come from
    std::vector<bool> done(net.transitionCount());
    for (uint32_t i = 0; i < prefix.eventCount(); i++) {
        Event* e = prefix.event(i);
        Transition* t = e->transition;
        if (done[t->number - 1] || (e->preset.empty() && e->postset.empty())) continue;
        done[t->number - 1] = true;
        t->preset.reserve(e->preset.count);
        t->postset.reserve(e->postset.count);
        first.push_back(e);
    }
    std::vector<uint32_t> in(net.placeCount()), out(net.placeCount());
    for (Event* e : first) {
        for (Condition* c : e->preset) out[c->place->number - 1]++;
        for (Condition* c : e->postset) in[c->place->number - 1]++;
    }
    for (uint32_t i = 0; i < net.placeCount(); i++) {
        net.place(i)->preset.reserve(in[i]);
        net.place(i)->postset.reserve(out[i]);
    }
    for (Event* e : first) {
        Transition* t = e->transition;
        for (Condition* c : e->preset) {
            t->preset.append(c->place);
            c->place->postset.append(t);
        }
        for (Condition* c : e->postset) {
            t->postset.append(c->place);
            c->place->preset.append(t);
        }
    }
    for (uint32_t i = 0; i < net.placeCount(); i++) {
        net.place(i)->sortPreset();
        net.place(i)->sortPostset();
    }
    for (uint32_t i = 0; i < net.transitionCount(); i++) {
        net.transition(i)->sortPreset();
        net.transition(i)->sortPostset();
    }
    for (uint32_t i = 0; i < prefix.conditionCount(); i++) {
        Condition* c = prefix.condition(i);
        if (!c->producer) c->place->initialTokens++;
    }
}

}  // namespace

void readPrefixStream(Prefix& prefix, FILE* file, const char* name) {
    StreamCursor in(file, name);
    readConditionsAndEvents(prefix, in);
    sortPrefixArcs(prefix);
    readCutOffs(prefix, in);
    skipSection(in);
    prefix.net = new Net();
    readNet(*prefix.net, in);
    if (!resolveLabels(prefix)) in.fail();
    rebuildArcs(prefix);
}

namespace {

template <class T>
void releaseVector(std::vector<T>& v) {
    std::vector<T>().swap(v);
}

}  // namespace

// The reader's steps on the fields themselves. What has been copied into the
// model is released as it goes, names are moved, so that the description and
// the model are not held whole side by side.
Prefix* buildPrefix(PrefixDescription&& description) {
    Prefix* prefix = new Prefix();
    uint32_t eventCount = static_cast<uint32_t>(description.eventLabels.size());
    uint32_t conditionCount = static_cast<uint32_t>(description.conditions.size());
    prefix->reserveEvents(eventCount);
    for (uint32_t i = 0; i < eventCount; i++) {
        Event* e = new Event();
        e->number = i + 1;
        e->transitionIndex = description.eventLabels[i];
        prefix->appendTransitionLike(e);
    }
    releaseVector(description.eventLabels);
    prefix->reserveConditions(conditionCount);
    for (uint32_t i = 0; i < conditionCount; i++) {
        PrefixDescription::ConditionRecord& record = description.conditions[i];
        Condition* c = new Condition();
        c->number = i + 1;
        c->placeIndex = record.place;
        prefix->appendPlaceLike(c);
        assert(record.producer <= eventCount);
        if (record.producer) {
            c->producer = prefix->event(record.producer - 1);
            c->producer->postset.append(c);
        }
        for (uint32_t consumer : record.consumers) {
            assert(consumer >= 1 && consumer <= eventCount);
            Event* e = prefix->event(consumer - 1);
            c->consumers.append(e);
            e->preset.append(c);
        }
        releaseVector(record.consumers);
    }
    releaseVector(description.conditions);
    sortPrefixArcs(*prefix);
    for (const auto& pair : description.cutOffs) {
        bool inRange = pair.first != 0 && recordCutOff(*prefix, pair.first, pair.second);
        assert(inRange);
        (void)inRange;
    }

    Net* net = new Net();
    prefix->net = net;
    uint32_t placeCount = static_cast<uint32_t>(description.places.size());
    uint32_t transitionCount = static_cast<uint32_t>(description.transitions.size());
    net->reservePlaces(placeCount);
    for (uint32_t i = 0; i < placeCount; i++) {
        Place* p = new Place();
        p->number = i + 1;
        p->label = std::move(description.places[i]);
        net->appendPlaceLike(p);
    }
    releaseVector(description.places);
    net->reserveTransitions(transitionCount);
    for (uint32_t i = 0; i < transitionCount; i++) {
        Transition* t = new Transition();
        t->number = i + 1;
        t->label = std::move(description.transitions[i]);
        net->appendTransitionLike(t);
    }
    releaseVector(description.transitions);
    bool resolved = resolveLabels(*prefix);
    assert(resolved);
    (void)resolved;
    rebuildArcs(*prefix);
    return prefix;
}

namespace {

// Closes the file also when a fatal-exit hook unwinds out of the reader.
struct ClosingFile {
    FILE* file;
    ~ClosingFile() { std::fclose(file); }
};

}  // namespace

void readPrefixFile(Prefix& prefix, const char* path) {
    FILE* file = std::fopen(path, "rb");
    if (!file) failFatal("cannot open %s for input", path);
    ClosingFile closing{file};
    readPrefixStream(prefix, file, path);
}

void Prefix::load(const char* path) {
    readPrefixFile(*this, path);
    if (ErrorLevel < 2) interpretLabels(*this);
}

void Prefix::loadStream(FILE* in, const char* name) {
    readPrefixStream(*this, in, name);
    if (ErrorLevel < 2) interpretLabels(*this);
}
