#include <gtest/gtest.h>

#include "unfold/GReader.h"

namespace {

std::vector<std::string> namesOf(const StgNet& net, const std::vector<uint32_t>& places) {
    std::vector<std::string> names;
    for (uint32_t p : places) names.push_back(net.places[p]);
    return names;
}

// Uses EXPECT because the ASSERT macros return without a value and so do not compile in a function
// that returns one. The caller gets the messages even when the result is wrong.
std::vector<Diagnostic> parse(const std::string& text, StgNet& net, bool expectOk) {
    std::vector<Diagnostic> messages;
    EXPECT_EQ(parseGText(text, "net.g", net, messages), expectOk);
    return messages;
}

TEST(GReader, NumbersNodesAndReadsArcsAndMarking) {
    StgNet net;
    std::vector<Diagnostic> messages = parse(
        "# a comment line\n"
        ".model m\n.inputs req\n.outputs ack\n.internal x\n.dummy d\n"
        ".graph\n"
        "p0 req+            # the first explicit place\n"
        "req+ ack+ x+/1\n"
        "ack+ d\nx+/1 d\nd p1\np1 req-\nreq- ack-\nack- p0\n"
        ".capacity p0=1\n"
        ".marking { p0 <req- , ack-> }\n"
        ".end\n"
        "this line is past the end\n",
        net, true);
    EXPECT_TRUE(messages.empty());
    // Explicit places come first: p1 has index 1 although four implicit places appear before it in
    // the text. The implicit ones follow from index 2 in the order of their arcs.
    EXPECT_EQ(net.places, (std::vector<std::string>{"p0", "p1", "<req+,ack+>", "<req+,x+/1>", "<ack+,d>",
                                                    "<x+/1,d>", "<req-,ack->"}));
    EXPECT_EQ(net.transitions, (std::vector<std::string>{"i.req+", "O.ack+", "I.x+/1", "d.d", "i.req-", "O.ack-"}));
    // Transition 0 is req+. It takes from p0 and feeds ack+ and x+/1 through a separate implicit
    // place for each, 2 and 3. Transition 3 is d, which joins both branches through places 4 and
    // 5.
    EXPECT_EQ(net.preset[0], (std::vector<uint32_t>{0}));
    EXPECT_EQ(net.postset[0], (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(net.preset[3], (std::vector<uint32_t>{4, 5}));
    EXPECT_EQ(net.postset[3], (std::vector<uint32_t>{1}));
    // Index 6 is <req-,ack->, found although the marking writes it with spaces around the comma.
    EXPECT_EQ(net.initialMarking, (std::vector<uint32_t>{0, 6}));
}

TEST(GReader, IrregularFormsAreKeptAsWrittenWithWarnings) {
    StgNet net;
    std::vector<Diagnostic> messages = parse(
        ".inputs a\n.dummy cn_76_rq\n.graph\n"
        "a+ cn_76_rq+\ncn_76_rq+ a-\na- a+\n"
        ".slowenv\n.marking { <a-,a+> }\n",
        net, true);
    EXPECT_EQ(net.transitions, (std::vector<std::string>{"i.a+", "d.cn_76_rq+", "i.a-"}));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "net.g:4: dummy cn_76_rq is written with a sign: kept as d.cn_76_rq+");
    EXPECT_EQ(messages[1].text, "net.g:7: unknown directive .slowenv ignored");
    for (const Diagnostic& m : messages) EXPECT_FALSE(m.error);
}

// A directive with an 's' too many or too few is named with the one it may
// have meant; other unknown directives are warned as before.
TEST(GReader, UnknownDirectiveNamesTheNearOne) {
    const std::pair<const char*, const char*> cases[] = {
        {".internals", "net.g:2: unknown directive .internals ignored (did you mean .internal?)"},
        {".input", "net.g:2: unknown directive .input ignored (did you mean .inputs?)"},
        {".dummys", "net.g:2: unknown directive .dummys ignored (did you mean .dummy?)"},
        {".graphs", "net.g:2: unknown directive .graphs ignored (did you mean .graph?)"},
        {".s", "net.g:2: unknown directive .s ignored"},
        {".slowenv", "net.g:2: unknown directive .slowenv ignored"},
    };
    for (const auto& c : cases) {
        StgNet net;
        std::vector<Diagnostic> messages =
            parse(std::string(".inputs a\n") + c.first + " x\n.graph\np a+\na+ p\n.marking { p }\n", net, true);
        ASSERT_EQ(messages.size(), 1u) << c.first;
        EXPECT_FALSE(messages[0].error);
        EXPECT_EQ(messages[0].text, c.second);
    }
}

// What real files carry besides the net: layout, modes, capacities, initial
// values, a repeated .model. None of it changes the net or earns a word.
TEST(GReader, DirectivesThatDoNotChangeTheNetAreSilent) {
    const std::string net = ".graph\np a+\na+ p\n.marking { p }\n";
    const char* extras[] = {".mode fast\n", ".coords p 10 20\n", ".initial state a\n", ".capacity p=1\n",
                            ".model second\n"};
    StgNet plain;
    parse(".model m\n.inputs a\n" + net, plain, true);
    for (const char* extra : extras) {
        StgNet withExtra;
        // The extra line stands before .graph, so .coords and .capacity name p before any arc has
        // introduced it.
        std::vector<Diagnostic> messages = parse(".model m\n.inputs a\n" + std::string(extra) + net, withExtra, true);
        EXPECT_TRUE(messages.empty()) << extra;
        EXPECT_EQ(withExtra.transitions, plain.transitions) << extra;
        EXPECT_EQ(withExtra.preset, plain.preset) << extra;
        EXPECT_EQ(withExtra.initialMarking, plain.initialMarking) << extra;
    }
}

// "p=1" marks p, "p=0" names it without a token; spaces around '=' and
// implicit places take counts too.
TEST(GReader, MarkingsWithTokenCounts) {
    // The net has the explicit places p and q, with indexes 0 and 1, and the implicit place
    // <b+,a+> with index 2. So "p = 1 <b+,a+>=01" marks 0 and 2: a leading zero in the count is
    // accepted, and a place with a count of 0 is left out of initialMarking.
    struct Case {
        const char* marking;
        std::vector<uint32_t> marked;
    } cases[] = {
        {".marking { p=1 q }\n", {0, 1}},
        {".marking { p=0 q=1 }\n", {1}},
        {".marking { p = 1 <b+,a+>=01 }\n", {0, 2}},
        {".marking {<b+,a+> =1 q= 0}\n", {2}},
    };
    for (const Case& c : cases) {
        StgNet net;
        std::vector<Diagnostic> messages =
            parse(std::string(".inputs a b\n.graph\np a+\nq b+\na+ p q\nb+ a+\n") + c.marking, net, true);
        EXPECT_TRUE(messages.empty()) << c.marking;
        EXPECT_EQ(net.initialMarking, c.marked) << c.marking;
    }
}

TEST(GReader, ErrorsNameFileAndLine) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {".inputs a\n.graph\na+ b+\n", "net.g:3: undeclared signal b in b+"},
        {".inputs a\n.graph\np a+\na+ p\n.marking { q }\n", "net.g:5: unknown place q in the marking"},
        {".inputs a\n.graph\na+ a-\na- a+\n.marking { <a+,a+> }\n", "net.g:5: unknown place <a+,a+> in the marking"},
        {".inputs a\n.graph\np a+\na+ p\n.marking { a+ }\n", "net.g:5: unknown place a+ in the marking"},
        {".inputs a\n.graph\np a+\na+ p\n.marking { p p }\n", "net.g:5: place p is marked twice: the net is not safe"},
        {".inputs a\n.graph\np a+\na+ p\n.marking p\n", "net.g:5: malformed marking: expected { places }"},
        {".inputs a\n.graph\np a+\na+ p\n.marking { p\n.end\n", "net.g:5: malformed marking: no closing }"},
        {".graph\np q\n", "net.g:2: malformed line: arc between the places p and q"},
        {".inputs a\na+ a-\n", "net.g:2: malformed line: arcs must follow .graph"},
        {".inputs a\n.graph\n+ a+\n", "net.g:3: malformed node name +"},
        {".inputs a\n.graph\np <a+,a->\n", "net.g:3: malformed node name <a+,a->"},
        {".inputs a\n.outputs b a\n", "net.g:2: a is declared as input and as output"},
        {".inputs a\n.graph\np a+\na+ p\n.marking { p=2 }\n", "net.g:5: place p has 2 tokens: the net is not safe"},
        {".inputs a\n.graph\np a+\na+ p\n.marking { p=x }\n",
         "net.g:5: malformed marking: p=x is not a place with a token count"},
        {".inputs a\n.graph\np a+\na+ p\n.marking { p= }\n",
         "net.g:5: malformed marking: p= is not a place with a token count"},
        {".inputs a\n.graph\np a+\na+ p\n.marking { =1 }\n",
         "net.g:5: malformed marking: =1 is not a place with a token count"},
        {".outputs a\n.graph\np~ a+\nx~ q\n", "net.g:4: malformed line: arc between the places x~ and q"},
        // A toggle beside a+ that fires at either value of a, and a given value that a+ cannot fire at.
        {".inputs a\n.graph\np a+/1\na+/1 p\nr a~\na~ r\n.marking { p r }\n",
         "net.g: signal a has toggles, but no initial value of a fits every transition of it"},
        {".inputs a\n.initial state a\n.graph\np a+/1\na+/1 q\nq a~\na~ p\n.marking { p }\n",
         "net.g: the initial value 1 of signal a given by .initial state does not fit its transitions, which need 0"},
        {"", "net.g: the file is empty"},
        {"# only a comment\n.model m\n.inputs a\n.end\n", "net.g: no .graph section: not an STG"},
    };
    for (const Case& c : cases) {
        StgNet net;
        std::vector<Diagnostic> messages = parse(c.text, net, false);
        ASSERT_FALSE(messages.empty()) << c.text;
        EXPECT_TRUE(messages[0].error) << c.text;
        EXPECT_EQ(messages[0].text, c.message);
    }
}

// A toggle "x~", or a signal's transition without a sign, is a rising copy
// enabled at x@0 and a falling one enabled at x@1; every transition of x moves
// the token between the two. The initial value comes from ".initial state" or
// from the signed edges of x; a signal of toggles only starts low.
TEST(GReader, TogglesAreRisingAndFallingCopiesOnValuePlaces) {
    struct Case {
        const char* text;
        std::vector<std::string> transitions;
        std::vector<std::string> marked;
        const char* warning;  // "" for none
    } cases[] = {
        {".outputs x\n.graph\np x~\nx~ p\n.marking { p }\n", {"O.x+", "O.x-"}, {"p", "x@0"}, ""},
        {".outputs x\n.initial state x\n.graph\np x\nx p\n.marking { p }\n", {"O.x+", "O.x-"}, {"p", "x@1"}, ""},
        {".outputs x\n.initial state !x\n.graph\np x~/3\nx~/3 p\n.marking { p }\n", {"O.x+/3", "O.x-/3"},
         {"p", "x@0"}, ""},
        // Inferred from x- before the toggle; the copies of x~ take a free instance number.
        {".inputs x\n.graph\np x-\nx- q\nq x~\nx~ p\n.marking { p }\n", {"i.x-", "i.x+/1", "i.x-/1"},
         {"p", "x@1"}, "net.g: toggle x~ is read as x+/1 and x-/1, since x- is another transition"},
        // Two toggles of one signal: "x" and "x~" would both be x+ and x-.
        {".outputs x\n.graph\np x~\nx~ q\nq x\nx p\n.marking { p }\n", {"O.x+", "O.x-", "O.x+/1", "O.x-/1"},
         {"p", "x@0"}, "net.g: toggle x is read as x+/1 and x-/1, since x+ is another transition"},
        // A file word x@0 keeps its place; the value place takes another name.
        {".outputs x\n.graph\nx@0 x~\nx~ x@0\n.marking { x@0 }\n", {"O.x+", "O.x-"}, {"x@0", "x@0'"}, ""},
        {".dummy d\n.graph\np d~\nd~ p\n.marking { p }\n", {"d.d~"}, {"p"},
         "net.g:3: dummy d is written with a sign: kept as d.d~"},
    };
    for (const Case& c : cases) {
        StgNet net;
        std::vector<Diagnostic> messages = parse(c.text, net, true);
        EXPECT_EQ(net.transitions, c.transitions) << c.text;
        EXPECT_EQ(namesOf(net, net.initialMarking), c.marked) << c.text;
        ASSERT_EQ(messages.size(), *c.warning ? 1u : 0u) << c.text;
        if (*c.warning) {
            EXPECT_EQ(messages[0].text, c.warning);
        }
    }

    // The arcs: each copy keeps the toggle's places and moves the value token;
    // the implicit place after a toggle has both copies before it, so it is named
    // as a place a .g file can write.
    StgNet net;
    parse(".inputs a\n.outputs b\n.graph\na~ b+\nb+ b-\nb- a~\n.marking { <b-,a~> }\n", net, true);
    ASSERT_EQ(net.transitions, (std::vector<std::string>{"i.a+", "i.a-", "O.b+", "O.b-"}));
    EXPECT_EQ(net.places, (std::vector<std::string>{"a@0", "a@1", "(a~;b+)", "<b+,b->", "(b-;a~)"}));
    EXPECT_EQ(net.preset[0], (std::vector<uint32_t>{0, 4}));
    EXPECT_EQ(net.postset[0], (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(net.preset[1], (std::vector<uint32_t>{1, 4}));
    EXPECT_EQ(net.postset[1], (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(net.preset[2], (std::vector<uint32_t>{2}));
    EXPECT_EQ(net.initialMarking, (std::vector<uint32_t>{0, 4}));
    EXPECT_TRUE(net.hasToggles);
}

// The initial value of a toggle signal with signed edges is inferred on a
// bounded exploration; past the bound it must be given.
TEST(GReader, InitialValueBeyondTheStateBoundMustBeGiven) {
    std::string inputs = ".inputs x", graph = ".graph\np x+/1\nx+/1 q\nq x~\nx~ p\n", marking = ".marking { p";
    for (int i = 0; i < 16; i++) {  // 2^17 states with x
        std::string s = "s" + std::to_string(i), r = "r" + std::to_string(i);
        inputs += " " + s;
        graph += r + " " + s + "+\n" + s + "+ " + r + "b\n" + r + "b " + s + "-\n" + s + "- " + r + "\n";
        marking += " " + r;
    }
    const std::string tail = graph + marking + " }\n";
    StgNet net;
    std::vector<Diagnostic> messages = parse(inputs + "\n" + tail, net, false);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              "net.g: the initial value of signal x cannot be inferred within 65536 states: give it with .initial state");
    messages = parse(inputs + "\n.initial state !x\n" + tail, net, true);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(net.transitions[1], "i.x+");
}

// A control character inside a name would reach the prefix file (a NUL cuts
// the name there and shifts every later one); the space characters between
// words, a CR of a CRLF file among them, stay separators.
TEST(GReader, ControlCharactersInNamesAreErrors) {
    using namespace std::string_literals;
    const std::string net = ".dummy a\n.graph\np a\na p\n.marking { p }\n";
    // The first text needs the s suffix: converted from a plain literal, the string would end at
    // the NUL. The other escapes are hexadecimal and take in every hex digit that follows, so the
    // character after them must not be one.
    const std::pair<std::string, std::string> rejected[] = {
        {".dummy a\n.graph\np a\na p\0x\n.marking { p }\n"s, "net.g:4: control character 0x00"},
        {".dummy a\x01\n.graph\np a\na p\n", "net.g:1: control character 0x01"},
        {".dummy a\n.graph\np\x1b a\na p\n", "net.g:3: control character 0x1b"},
        {".dummy a\n.graph\np a\na p\n.marking { p\x7f }\n", "net.g:5: control character 0x7f"},
    };
    for (const auto& c : rejected) {
        StgNet parsed;
        std::vector<Diagnostic> messages = parse(c.first, parsed, false);
        ASSERT_FALSE(messages.empty()) << c.second;
        EXPECT_EQ(messages[0].text, c.second + " in a name: names are printable text");
    }
    StgNet plain, spaced;
    parse(net, plain, true);
    // Tab, vertical tab, form feed and CR each stand here where the plain text has a space or a
    // bare line end.
    parse(".dummy\ta\r\n.graph\r\np\va\r\na\fp\r\n.marking { p }\r\n", spaced, true);
    EXPECT_EQ(spaced.places, plain.places);
    EXPECT_EQ(spaced.transitions, plain.transitions);
    EXPECT_EQ(spaced.initialMarking, plain.initialMarking);
}

// A dummy with a sign is warned once, however often it is written.
TEST(GReader, EachErrorIsReportedOnce) {
    StgNet net;
    std::vector<Diagnostic> messages = parse(".dummy x\n.graph\np x+\nx+ p\n.marking { p }\n", net, true);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "net.g:3: dummy x is written with a sign: kept as d.x+");
}

TEST(GReader, NetWithoutMarkingIsWarned) {
    StgNet net;
    std::vector<Diagnostic> messages = parse(".inputs a\n.graph\np a+\na+ p\n", net, true);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_FALSE(messages[0].error);
    EXPECT_EQ(messages[0].text, "net.g: no .marking: no place is marked and the prefix is empty");
    EXPECT_TRUE(net.initialMarking.empty());
}

TEST(GReader, UnreadableFileIsAnError) {
    // On Linux a directory can be opened for reading and fails only when it is read, so "/" needs
    // a check of its own. One message is allowed: the reader must not go on and also call the file
    // empty.
    struct Case {
        const char* path;
        const char* message;
    } cases[] = {
        {"/nonexistent/net.g", "cannot open /nonexistent/net.g for input"},
        {"/", "cannot read /: it is a directory"},
    };
    for (const Case& c : cases) {
        StgNet net;
        std::vector<Diagnostic> messages;
        EXPECT_FALSE(readGFile(c.path, net, messages));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].error);
        EXPECT_EQ(messages[0].text, c.message);
    }
}

}  // namespace
