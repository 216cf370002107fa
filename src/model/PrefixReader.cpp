#include "model/PrefixReader.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "report/Messages.h"
#include "model/Labels.h"

namespace {

const uint32_t NoCorrespondentWord = 0xFFFFFFFFu;

// The whole file in memory with a read cursor. Every read that runs past the
// end, and every field outside the format, ends the run with the syntax error.
class FileCursor {
public:
    explicit FileCursor(const char* path) : path(path) {}

    bool load() {
        FILE* file = std::fopen(path, "rb");
        if (!file) return false;
        load(file);
        std::fclose(file);
        return true;
    }

    void load(FILE* file) {
        unsigned char chunk[65536];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    }

    [[noreturn]] void fail() const { failFatal("incorrect syntax of %s", path); }

    uint64_t remaining() const { return bytes.size() - position; }

    uint32_t word() {
        if (remaining() < 4) fail();
        const unsigned char* p = bytes.data() + position;
        position += 4;
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
               static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    }

    void byte() {
        if (remaining() < 1) fail();
        position++;
    }

    // A zero-terminated name of at most maxLength bytes before its terminator.
    void name(std::string& out, uint32_t maxLength) {
        const unsigned char* start = bytes.data() + position;
        const void* end = std::memchr(start, 0, remaining());
        if (!end) fail();
        size_t length = static_cast<const unsigned char*>(end) - start;
        if (length > maxLength) fail();
        out.assign(reinterpret_cast<const char*>(start), length);
        position += length + 1;
    }

    // A count of records that each take at least 'unit' bytes, on top of
    // 'alsoNeeded' bytes that must follow: rejected before anything is reserved.
    uint32_t count(uint64_t unit, uint64_t alsoNeeded = 0) {
        uint32_t n = word();
        if (n * unit + alsoNeeded > remaining()) fail();
        return n;
    }

private:
    const char* path;
    std::vector<unsigned char> bytes;
    size_t position = 0;
};

void readConditionsAndEvents(Prefix& prefix, FileCursor& in) {
    uint32_t conditionCount = in.count(12);
    prefix.reserveConditions(conditionCount);
    for (uint32_t i = 0; i < conditionCount; i++) {
        Condition* c = new Condition();
        c->number = i + 1;
        prefix.appendPlaceLike(c);
    }
    uint32_t eventCount = in.count(4, 12ull * conditionCount);
    prefix.reserveEvents(eventCount);
    for (uint32_t i = 0; i < eventCount; i++) {
        Event* e = new Event();
        e->number = i + 1;
        prefix.appendTransitionLike(e);
    }
    for (uint32_t i = 0; i < eventCount; i++) prefix.event(i)->transitionIndex = in.word();

    for (uint32_t i = 0; i < conditionCount; i++) {
        Condition* c = prefix.condition(i);
        c->placeIndex = in.word();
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
    for (uint32_t i = 0; i < conditionCount; i++) prefix.condition(i)->sortPostset();
    for (uint32_t i = 0; i < eventCount; i++) {
        prefix.event(i)->sortPreset();
        prefix.event(i)->sortPostset();
    }
}

void readCutOffs(Prefix& prefix, FileCursor& in) {
    uint32_t eventCount = prefix.eventCount();
    for (uint32_t cutOff; (cutOff = in.word()) != 0;) {
        uint32_t correspondent = in.word();
        if (cutOff > eventCount) in.fail();
        CutOffState& state = prefix.event(cutOff - 1)->cutOff;
        state.correspondent = nullptr;
        if (correspondent == 0) {
            state.kind = CutOffState::InitialConfiguration;
        } else if (correspondent == NoCorrespondentWord) {
            state.kind = CutOffState::NoCorrespondent;
        } else {
            if (correspondent > eventCount) in.fail();
            state.kind = CutOffState::CorrespondentEvent;
            state.correspondent = prefix.event(correspondent - 1);
        }
    }
}

void skipSection(FileCursor& in) {
    while (in.word() != 0)
        while (in.word() != 0) {}
}

void readNet(Net& net, FileCursor& in) {
    uint32_t placeCount = in.count(1, 8);  // T and L follow
    net.reservePlaces(placeCount);
    for (uint32_t i = 0; i < placeCount; i++) {
        Place* p = new Place();
        p->number = i + 1;
        net.appendPlaceLike(p);
    }
    uint32_t transitionCount = in.count(1, 4ull + placeCount + 1);  // L, place names, separator
    net.reserveTransitions(transitionCount);
    for (uint32_t i = 0; i < transitionCount; i++) {
        Transition* t = new Transition();
        t->number = i + 1;
        net.appendTransitionLike(t);
    }
    uint32_t maxLength = in.word();
    for (uint32_t i = 0; i < placeCount; i++) in.name(net.place(i)->label, maxLength);
    in.byte();  // separator, value not checked
    for (uint32_t i = 0; i < transitionCount; i++) in.name(net.transition(i)->label, maxLength);
}

void resolveLabels(Prefix& prefix, FileCursor& in) {
    const Net& net = *prefix.net;
    for (uint32_t i = 0; i < prefix.conditionCount(); i++) {
        Condition* c = prefix.condition(i);
        if (c->placeIndex == 0 || c->placeIndex > net.placeCount()) in.fail();
        c->place = net.place(c->placeIndex - 1);
    }
    for (uint32_t i = 0; i < prefix.eventCount(); i++) {
        Event* e = prefix.event(i);
        if (e->transitionIndex == 0 || e->transitionIndex > net.transitionCount()) in.fail();
        e->transition = net.transition(e->transitionIndex - 1);
    }
}

// The arcs of each transition come from its first event in file order.
void rebuildArcs(Prefix& prefix) {
    Net& net = *prefix.net;
    for (uint32_t i = 0; i < prefix.eventCount(); i++) {
        Event* e = prefix.event(i);
        Transition* t = e->transition;
        if (t->preset.count || t->postset.count) continue;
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

void readLoaded(Prefix& prefix, FileCursor& in) {
    readConditionsAndEvents(prefix, in);
    readCutOffs(prefix, in);
    skipSection(in);
    prefix.net = new Net();
    readNet(*prefix.net, in);
    resolveLabels(prefix, in);
    rebuildArcs(prefix);
}

}  // namespace

void readPrefixFile(Prefix& prefix, const char* path) {
    FileCursor in(path);
    if (!in.load()) failFatal("cannot open %s for input", path);
    readLoaded(prefix, in);
}

void Prefix::load(const char* path) {
    readPrefixFile(*this, path);
    if (ErrorLevel < 2) interpretLabels(*this);
}

Prefix* loadPrefixStream(FILE* in, const char* name) {
    Prefix* prefix = new Prefix();
    FileCursor cursor(name);
    cursor.load(in);
    readLoaded(*prefix, cursor);
    if (ErrorLevel < 2) interpretLabels(*prefix);
    return prefix;
}
