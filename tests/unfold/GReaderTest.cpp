#include <gtest/gtest.h>

#include "unfold/GReader.h"

namespace {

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
    EXPECT_EQ(net.places, (std::vector<std::string>{"p0", "p1", "<req+,ack+>", "<req+,x+/1>", "<ack+,d>",
                                                    "<x+/1,d>", "<req-,ack->"}));
    EXPECT_EQ(net.transitions, (std::vector<std::string>{"i.req+", "O.ack+", "I.x+/1", "d.d", "i.req-", "O.ack-"}));
    EXPECT_EQ(net.preset[0], (std::vector<uint32_t>{0}));
    EXPECT_EQ(net.postset[0], (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(net.preset[3], (std::vector<uint32_t>{4, 5}));
    EXPECT_EQ(net.postset[3], (std::vector<uint32_t>{1}));
    EXPECT_EQ(net.initialMarking, (std::vector<uint32_t>{0, 6}));
}

TEST(GReader, IrregularFormsAreKeptAsWrittenWithWarnings) {
    StgNet net;
    std::vector<Diagnostic> messages = parse(
        ".inputs a\n.internal i48\n.dummy cn_76_rq\n.graph\n"
        "a+ cn_76_rq+\ncn_76_rq+ i48\ni48 a-\na- a+\n"
        ".slowenv\n.marking { <a-,a+> }\n",
        net, true);
    EXPECT_EQ(net.transitions, (std::vector<std::string>{"i.a+", "d.cn_76_rq+", "I.i48", "i.a-"}));
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].text, "net.g:5: dummy cn_76_rq is written with a sign: kept as d.cn_76_rq+");
    EXPECT_EQ(messages[1].text, "net.g:6: internal signal i48 is used without a sign: kept as I.i48");
    EXPECT_EQ(messages[2].text, "net.g:9: unknown directive .slowenv ignored");
    for (const Diagnostic& m : messages) EXPECT_FALSE(m.error);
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
    };
    for (const Case& c : cases) {
        StgNet net;
        std::vector<Diagnostic> messages = parse(c.text, net, false);
        ASSERT_FALSE(messages.empty()) << c.text;
        EXPECT_TRUE(messages[0].error) << c.text;
        EXPECT_EQ(messages[0].text, c.message);
    }
}

TEST(GReader, UnreadableFileIsAnError) {
    StgNet net;
    std::vector<Diagnostic> messages;
    EXPECT_FALSE(readGFile("/nonexistent/net.g", net, messages));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "cannot open /nonexistent/net.g for input");
}

}  // namespace
