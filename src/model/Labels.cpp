/*
 * Splits transition labels into signal type, signal name and sign, and ties each transition to a
 * Signal of the net. interpretLabels does this for a whole prefix: it creates the signals, sorts
 * and indexes them, then counts them by type and derives initial values from the events. The
 * counts are added to and not reset, so it is meant to run once per net.
 */
#include "model/Labels.h"

#include <cstring>
#include <unordered_map>

#include "report/Messages.h"
#include "report/ShownText.h"

// Orders by type, then name length, then bytes, so x9 comes before x10. Equal lengths by the time
// of memcmp keep it within both names.
int compareSignals(const Signal* a, const Signal* b) {
    if (a->type != b->type) return a->type < b->type ? -1 : 1;
    if (a->name.size() != b->name.size()) return a->name.size() < b->name.size() ? -1 : 1;
    int c = std::memcmp(a->name.data(), b->name.data(), a->name.size());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

namespace {

struct SignalTypeEntry {
    char letter;
    const char* name;
};

// By type code.
const SignalTypeEntry SignalTypes[] = {{'O', "output"}, {'I', "internal"}, {'i', "input"}, {'d', "dummy"}};

}  // namespace

char signalTypeLetter(SignalType type) { return SignalTypes[type].letter; }

const char* signalTypeName(SignalType type) { return SignalTypes[type].name; }

// The case of the letter matters: 'I' is internal, 'i' is input. On false, type is left as it was.
bool signalTypeOfLetter(char letter, SignalType& type) {
    for (uint32_t t = SignalOutput; t <= SignalDummy; t++) {
        if (SignalTypes[t].letter != letter) continue;
        type = static_cast<SignalType>(t);
        return true;
    }
    return false;
}

bool labelHasType(const std::string& label, SignalType type) {
    return label.size() >= 2 && label[0] == signalTypeLetter(type) && label[1] == '.';
}

// "O.c+/2" becomes "c+": the prefix ends at 2 and the slash is at 4. A slash counts as an instance
// mark when digits alone follow it, so "c+/x" stays whole, as does a bare "O." with nothing after
// the prefix.
std::string bareLabel(const std::string& label) {
    SignalType type;
    size_t start = label.size() > 2 && label[1] == '.' && signalTypeOfLetter(label[0], type) ? 2 : 0;
    size_t slash = label.rfind('/');
    bool instance = slash != std::string::npos && slash > start && slash + 1 < label.size() &&
                    label.find_first_not_of("0123456789", slash + 1) == std::string::npos;
    return label.substr(start, (instance ? slash : label.size()) - start);
}

namespace {

// Signal names are unique, so a lookup by name finds what a walk in creation order would.
typedef std::unordered_map<std::string, Signal*> SignalIndex;

Signal* signalNamed(Net& net, SignalIndex& byName, const std::string& name, SignalType type) {
    // The reference is to the map's own slot, null for a new name, so assigning s below also
    // records the signal in the index.
    Signal*& s = byName[name];
    if (s) {
        // The first type stays and the existing signal is returned, so the transition has a signal
        // even after this error.
        if (s->type != type) reportError("signal %s is declared with multiple type modifiers", name.c_str());
        return s;
    }
    s = new Signal();
    s->name = name;
    s->type = type;
    net.signals.append(s);
    return s;
}

// A name with a control character is refused before any message shows it: it
// gets a dummy signal named by the whole label, shared only by transitions of
// the same label (no printable label yields a name with a control character).
bool printableLabel(Net& net, SignalIndex& byName, Transition& t) {
    int control = firstControlCharacter(t.label, false);
    if (control < 0) return true;
    reportError("transition %u has control character 0x%02x in its name: names are printable text", t.number, control);
    t.signal = signalNamed(net, byName, t.label, SignalDummy);
    t.sign = 0;
    return false;
}

void interpretLabel(Net& net, SignalIndex& byName, Transition& t) {
    if (!printableLabel(net, byName, t)) return;
    const std::string& whole = t.label;
    SignalType type;
    std::string label;
    // A label without a usable prefix is kept whole and still split below: "c+" becomes dummy c
    // with sign '+', and draws two warnings.
    if (whole.size() < 2 || whole[1] != '.') {
        reportWarning("transition %s has no type prefix and will be treated as dummy", whole.c_str());
        type = SignalDummy;
        label = whole;
    } else if (signalTypeOfLetter(whole[0], type)) {
        label = whole.substr(2);
    } else {
        reportWarning("transition %s has incorrect type prefix and will be treated as dummy", whole.c_str());
        type = SignalDummy;
        label = whole;
    }
    // The name ends at the first of these characters: "c+/2" gives name c and sign '+', "c/2"
    // gives name c and no sign. When none is found, substr takes the whole label.
    size_t at = label.find_first_of("+-/");
    if (at == std::string::npos || label[at] == '/') {
        if (type != SignalDummy) reportError("non-dummy transition %s has no sign", label.c_str());
        t.sign = 0;
    } else {
        t.sign = label[at];
        if (type == SignalDummy) reportWarning("dummy transition %s cannot have sign", label.c_str());
    }
    t.signal = signalNamed(net, byName, label.substr(0, at), type);
}

}  // namespace

void interpretLabels(Prefix& prefix) {
    Net& net = *prefix.net;
    SignalIndex byName;
    for (uint32_t i = 0; i < net.transitionCount(); i++) interpretLabel(net, byName, *net.transition(i));
    // Sorting must come before numbering, as index is the position in sorted order.
    net.signals.sort(compareSignals);
    for (uint32_t i = 0; i < net.signals.count; i++) net.signals[i]->index = i;
    // After an error the counts and initial values below are left unset.
    if (ErrorLevel >= 2) return;

    for (Signal* s : net.signals) {
        switch (s->type) {
            case SignalOutput: net.outputCount++; break;
            case SignalInternal: net.internalCount++; break;
            case SignalInput: net.inputCount++; break;
            case SignalDummy: net.dummyCount++; break;
        }
        // 2 means not yet known; it is replaced by 0 or 1 before the function ends.
        if (s->type != SignalDummy) s->initialValue = 2;
    }
    for (uint32_t i = 0; i < prefix.eventCount(); i++) {
        Transition* t = prefix.event(i)->transition;
        Signal* s = t->signal;
        // The first event of a signal in event order decides: a rising one means it started at 0,
        // otherwise 1.
        if (s->type != SignalDummy && s->initialValue == 2) s->initialValue = t->sign == '+' ? 0 : 1;
    }
    for (Signal* s : net.signals) {
        // Still 2 here means that no event of the prefix belongs to the signal.
        if (s->type == SignalDummy || s->initialValue != 2) continue;
        reportWarning("signal %s is dead", s->name.c_str());
        s->dead = true;
        s->initialValue = 0;
    }
}
