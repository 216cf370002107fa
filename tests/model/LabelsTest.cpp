#include <gtest/gtest.h>

#include "PrefixFixture.h"
#include "model/Labels.h"
#include "report/Messages.h"
#include "model/Prefix.h"

namespace {

// A prefix with one event per listed transition, all concurrent from the initial cut;
// transitions named in 'silent' get no event.
struct Loaded {
    Prefix* prefix = nullptr;
    std::string err;
    int level = 0;
    ~Loaded() {
        if (prefix) destroyLoaded(prefix);
    }
    // Looks up the name without type letter and sign, so "O.a+" is found as "a"; null if there is
    // none.
    Signal* signal(const char* name) const {
        for (Signal* s : prefix->net->signals)
            if (s->name == name) return s;
        return nullptr;
    }
};

// Transitions with events come first in the table, so net.transition(i) belongs to withEvents[i].
// Each event gets an initial condition of its own, which is what keeps the events free of conflict
// and order.
void load(Loaded& out, std::vector<std::string> withEvents, std::vector<std::string> silent = {}) {
    PrefixBuilder b;
    b.description.places.push_back("p");
    for (const std::string& t : withEvents) b.description.transitions.push_back(t);
    for (const std::string& t : silent) b.description.transitions.push_back(t);
    for (const std::string& t : withEvents) {
        uint32_t e = b.event(t);
        b.initial("p", {e});
    }
    TempFile file = b.write();
    // ErrorLevel is global: it is cleared before the load so that the level read afterwards is
    // this load's own, and cleared again so that nothing reaches the next test.
    ErrorLevel = 0;
    testing::internal::CaptureStderr();
    out.prefix = loadForTest(file);
    out.err = testing::internal::GetCapturedStderr();
    out.level = ErrorLevel;
    ErrorLevel = 0;
}

TEST(Labels, MessagesInOrderWithSeverity) {
    struct Case {
        std::vector<std::string> transitions;
        std::string err;
        int level;
    };
    // Level 1 stands for warnings and 2 for errors. An error does not stop the label checks: with
    // I.i48 and i.c both are reported, in order. The name in a message has lost a known type
    // prefix but keeps its instance suffix, as in a/1, and for "i." it is empty, hence the two
    // spaces.
    const Case cases[] = {
        {{"O.a+", "i.b-/2", "d.t1"}, "", 0},
        {{"x.y+"},
         "\nWarning: transition x.y+ has incorrect type prefix and will be treated as dummy\n"
         "\nWarning: dummy transition x.y+ cannot have sign\n",
         1},
        {{"a+"},
         "\nWarning: transition a+ has no type prefix and will be treated as dummy\n"
         "\nWarning: dummy transition a+ cannot have sign\n",
         1},
        {{"i."}, "\nError: non-dummy transition  has no sign\n", 2},
        {{"O.a/1"}, "\nError: non-dummy transition a/1 has no sign\n", 2},
        {{"I.i48", "O.b+", "i.c"},
         "\nError: non-dummy transition i48 has no sign\n\nError: non-dummy transition c has no sign\n", 2},
        {{"d.cn_76_rq+"}, "\nWarning: dummy transition cn_76_rq+ cannot have sign\n", 1},
        {{"i.a+", "O.a-"}, "\nError: signal a is declared with multiple type modifiers\n", 2},
    };
    for (const Case& c : cases) {
        Loaded l;
        load(l, c.transitions);
        EXPECT_EQ(l.err, c.err) << c.transitions[0];
        EXPECT_EQ(l.level, c.level) << c.transitions[0];
    }
}

// A control character in a name would reach the terminal in every message
// that shows the name: the transition is named by its number, every one is
// reported, and no other message about it follows.
TEST(Labels, ControlCharactersInNamesAreErrorsByNumber) {
    struct Case {
        std::vector<std::string> transitions;
        std::string err;
    };
    const std::string Printable = " in its name: names are printable text\n";
    const Case cases[] = {
        {{"O.a+", "O.\x1b]0;x\x07+"}, "\nError: transition 2 has control character 0x1b" + Printable},
        {{"\x7f"}, "\nError: transition 1 has control character 0x7f" + Printable},
        {{"O.a\tb+", "i.c\n-", "O.a-"},
         "\nError: transition 1 has control character 0x09" + Printable +
             "\nError: transition 2 has control character 0x0a" + Printable},
        {{"O.\x01", "i.\x01"}, "\nError: transition 1 has control character 0x01" + Printable +
                                    "\nError: transition 2 has control character 0x01" + Printable},
        {{"O.caf\xc3\xa9+"}, ""},  // bytes above 0x7f are not control characters
    };
    for (const Case& c : cases) {
        Loaded l;
        load(l, c.transitions);
        EXPECT_EQ(l.err, c.err) << c.transitions[0];
        EXPECT_EQ(l.level, c.err.empty() ? 0 : 2) << c.transitions[0];
    }
    // Two transitions of one such label share its signal: the signals stay one per name, strictly ordered.
    Loaded twice;
    load(twice, {"O.\x02+", "O.a+", "O.\x02+"});
    const Net& net = *twice.prefix->net;
    ASSERT_EQ(net.signals.count, 2u);
    EXPECT_EQ(compareSignals(net.signals[0], net.signals[1]), -1);
    EXPECT_EQ(net.transition(0)->signal, net.transition(2)->signal);
}

TEST(Labels, SignalsTypesAndSigns) {
    Loaded l;
    // The unknown prefix stays in the name, so the signal is "x.y", and the sign is still recorded
    // although dummies are warned about having one.
    load(l, {"x.y+", "i.a+", "O.a-"});
    Signal* dummy = l.signal("x.y");
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(dummy->type, SignalDummy);
    const Net& net = *l.prefix->net;
    EXPECT_EQ(net.transition(0)->sign, '+');
    EXPECT_EQ(net.transition(0)->signal, dummy);
    // The later O.a- joins the input signal a, which keeps its type.
    EXPECT_EQ(net.transition(1)->signal, net.transition(2)->signal);
    EXPECT_EQ(net.transition(2)->signal->type, SignalInput);
}

TEST(Labels, SignalOrderAndCounts) {
    Loaded l;
    load(l, {"d.z", "O.b+", "O.aa+", "i.q+", "O.a+", "I.m-"});
    const Net& net = *l.prefix->net;
    std::vector<std::string> order;
    for (uint32_t i = 0; i < net.signals.count; i++) {
        order.push_back(net.signals[i]->name);
        EXPECT_EQ(net.signals[i]->index, i);
    }
    // Signals are grouped as outputs, internals, inputs, dummies; within a group shorter names
    // come first, so b precedes aa, and equal lengths go alphabetically. The index must equal the
    // position in this order.
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "aa", "m", "q", "z"}));
    EXPECT_EQ(net.outputCount, 3u);
    EXPECT_EQ(net.internalCount, 1u);
    EXPECT_EQ(net.inputCount, 1u);
    EXPECT_EQ(net.dummyCount, 1u);
}

TEST(Labels, InitialValuesAndDeadSignals) {
    Loaded l;
    // req first falls, then rises; ack never occurs; the dummy never occurs either.
    load(l, {"i.req-", "i.req+", "O.go+"}, {"O.ack+", "O.ack-", "d.never"});
    // A signal that falls first must have started at 1, one that rises first at 0.
    EXPECT_EQ(l.signal("req")->initialValue, 1u);
    EXPECT_EQ(l.signal("go")->initialValue, 0u);
    Signal* ack = l.signal("ack");
    EXPECT_TRUE(ack->dead);
    EXPECT_EQ(ack->initialValue, 0u);
    // Only ack is reported, once for its two transitions; a dummy without events is not called
    // dead.
    EXPECT_FALSE(l.signal("never")->dead);
    EXPECT_EQ(l.err, "\nWarning: signal ack is dead\n");
    EXPECT_EQ(l.level, 1);
}

}  // namespace

namespace {

// The one table of type letters reads both ways, and a label has a type only
// with its letter and the dot.
TEST(Labels, TypeLettersAndLabelPrefixes) {
    for (SignalType type : {SignalOutput, SignalInternal, SignalInput, SignalDummy}) {
        SignalType back;
        ASSERT_TRUE(signalTypeOfLetter(signalTypeLetter(type), back));
        EXPECT_EQ(back, type);
    }
    SignalType none;
    EXPECT_FALSE(signalTypeOfLetter('x', none));
    // An empty C string starts with this character, so it must not match a type.
    EXPECT_FALSE(signalTypeOfLetter('\0', none));
    const struct {
        const char* label;
        SignalType type;
        bool has;
    } cases[] = {
        {"i.req+", SignalInput, true}, {"O.ack-/2", SignalOutput, true}, {"d.x", SignalDummy, true},
        {"i.", SignalInput, true},     {"i", SignalInput, false},        {"ireq+", SignalInput, false},
        {"O.ack+", SignalInput, false}, {"", SignalDummy, false},
    };
    // The label "i." has its type although no name follows, while "ireq+" lacks the dot and
    // "O.ack+" has a different letter.
    for (const auto& c : cases) EXPECT_EQ(labelHasType(c.label, c.type), c.has) << c.label;
}

// Only a known type letter with its dot goes, and only an instance suffix of
// digits after something: the rest stays part of the name.
TEST(Labels, BareLabelDropsTypeAndInstance) {
    const struct {
        const char* label;
        const char* bare;
    } cases[] = {
        {"O.c+", "c+"},   {"O.c+/2", "c+"}, {"c+/12", "c+"}, {"c+", "c+"},    {"x.c+", "x.c+"},
        {"c+/", "c+/"},   {"c+/a", "c+/a"}, {"O./2", "/2"},  {"O.", "O."},    {"d.t1/3/4", "t1/3"},
    };
    // The sign stays. Something must remain: "O." is kept whole, and "O./2" loses its type but not
    // "/2", which has nothing before it. Only the last suffix goes, so t1/3/4 gives t1/3.
    for (const auto& c : cases) EXPECT_EQ(bareLabel(c.label), c.bare) << c.label;
}

}  // namespace
