#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "PrefixFixture.h"
#include "model/Prefix.h"

namespace {

// The toggle net: p1 -> i.a+ -> p2 -> i.a- -> p1, p1 marked; e2 is a cut-off.
PrefixBuilder toggle() {
    PrefixBuilder b;
    b.places({"p1", "p2"}).transitions({"i.a+", "i.a-"});
    uint32_t e1 = b.event("i.a+"), e2 = b.event("i.a-");
    b.initial("p1", {e1});
    b.condition("p2", e1, {e2});
    b.condition("p1", e2, {});
    b.cutOff(e2, 0);
    return b;
}

// The words of the toggle file, as a reference for damaged variants.
RawFile toggleRaw() {
    RawFile f;
    f.words({3, 2, 1, 2, 1, 0, 1, 0, 2, 1, 2, 0, 1, 2, 0, 2, 0, 0, 0, 2, 2, 4});
    f.text("p1").text("p2").byte(0).text("i.a+").text("i.a-").byte(0);
    return f;
}

TEST(PrefixReader, WorkedExampleHasExactBytesAndLoads) {
    EXPECT_EQ(toggle().bytes(), toggleRaw().bytes);
    EXPECT_EQ(toggle().bytes().size(), 88u + 17u + 1u);

    TempFile file = toggle().write();
    Prefix* prefix = loadForTest(file);
    const Net& net = *prefix->net;
    ASSERT_EQ(prefix->conditionCount(), 3u);
    ASSERT_EQ(prefix->eventCount(), 2u);
    ASSERT_EQ(net.placeCount(), 2u);
    ASSERT_EQ(net.transitionCount(), 2u);

    Transition* up = net.transition(0);
    Transition* down = net.transition(1);
    EXPECT_STREQ(up->name(), "i.a+");
    ASSERT_EQ(up->preset.count, 1u);
    EXPECT_EQ(up->preset[0], net.place(0));
    ASSERT_EQ(up->postset.count, 1u);
    EXPECT_EQ(up->postset[0], net.place(1));
    EXPECT_EQ(down->preset[0], net.place(1));
    EXPECT_EQ(down->postset[0], net.place(0));
    EXPECT_EQ(net.place(0)->initialTokens, 1u);
    EXPECT_EQ(net.place(1)->initialTokens, 0u);

    Event* e2 = prefix->event(1);
    EXPECT_FALSE(prefix->event(0)->isCutOff());
    EXPECT_TRUE(e2->isCutOff());
    EXPECT_EQ(e2->cutOff.kind, CutOffState::InitialConfiguration);
    EXPECT_TRUE(prefix->condition(2)->isCutOff());
    EXPECT_FALSE(prefix->condition(0)->isCutOff());
    EXPECT_STREQ(prefix->condition(2)->name(), "c3");
    EXPECT_STREQ(e2->name(), "e2");
    EXPECT_EQ(prefix->condition(1)->producer, prefix->event(0));
    EXPECT_EQ(prefix->condition(1)->presetSize(), 1u);
    EXPECT_EQ(prefix->condition(0)->presetSize(), 0u);
    destroyLoaded(prefix);
}

TEST(PrefixReader, ListsAreSortedAndArcsComeFromFirstEvent) {
    // Two events of t with different presets; consumers listed out of order.
    PrefixBuilder b;
    b.places({"p", "q", "r"}).transitions({"O.t+", "O.u+", "O.never+"});
    uint32_t t1 = b.event("O.t+"), u = b.event("O.u+"), t2 = b.event("O.t+");
    b.initial("q", {u, t1});
    b.initial("p", {t1});
    b.condition("r", u, {t2});
    b.condition("p", t1, {});
    b.condition("q", t2, {});
    TempFile file = b.write();
    Prefix* prefix = loadForTest(file);
    Condition* shared = prefix->condition(0);
    ASSERT_EQ(shared->consumers.count, 2u);
    EXPECT_EQ(shared->consumers[0]->number, 1u);
    EXPECT_EQ(shared->consumers[1]->number, 2u);
    Event* first = prefix->event(0);
    ASSERT_EQ(first->preset.count, 2u);
    EXPECT_EQ(first->preset[0]->number, 1u);
    EXPECT_EQ(first->preset[1]->number, 2u);

    Transition* t = prefix->net->transition(0);
    ASSERT_EQ(t->preset.count, 2u);  // {p, q} from e1, not {r} from e3
    EXPECT_STREQ(t->preset[0]->name(), "p");
    EXPECT_STREQ(t->preset[1]->name(), "q");
    Transition* never = prefix->net->transition(2);
    EXPECT_EQ(never->preset.count + never->postset.count, 0u);
    destroyLoaded(prefix);
}

TEST(PrefixReader, CutOffKindsSkippedSectionSeparatorAndTokens) {
    RawFile f;
    f.words({3, 2, 1, 1});                 // C, E, labels
    f.words({1, 0, 1, 0, 1, 0, 2, 0});     // two initial conditions of p1
    f.words({2, 1, 0});                    // c3 produced by e1
    f.words({1, 2, 2, 0xFFFFFFFFu, 1, 0, 0});  // e1 listed twice: last pair wins
    f.words({5, 6, 0, 7, 0, 0});           // a non-empty skipped section
    f.words({2, 1, 4});
    f.text("p1").text("p2").byte('x').text("O.a+").text("trailing garbage", false);
    TempFile file(f.bytes);
    Prefix* prefix = loadForTest(file);
    EXPECT_EQ(prefix->event(0)->cutOff.kind, CutOffState::InitialConfiguration);
    EXPECT_EQ(prefix->event(1)->cutOff.kind, CutOffState::NoCorrespondent);
    EXPECT_TRUE(prefix->event(1)->isCutOff());
    EXPECT_EQ(prefix->net->place(0)->initialTokens, 2u);
    EXPECT_STREQ(prefix->net->transition(0)->name(), "O.a+");
    destroyLoaded(prefix);

    RawFile g;
    g.words({0, 2, 1, 1, 1, 2, 0, 0, 1, 1, 4}).text("p").byte(0).text("O.a+");
    TempFile second(g.bytes);
    prefix = loadForTest(second);
    EXPECT_EQ(prefix->event(0)->cutOff.kind, CutOffState::CorrespondentEvent);
    EXPECT_EQ(prefix->event(0)->cutOff.correspondent, prefix->event(1));
    destroyLoaded(prefix);
}

TEST(PrefixReader, EmptyPrefixWithNet) {
    RawFile f;
    f.words({0, 0, 0, 0, 2, 1, 4}).text("p1").text("p2").byte(0).text("O.a+");
    TempFile file(f.bytes);
    Prefix* prefix = loadForTest(file);
    EXPECT_EQ(prefix->eventCount(), 0u);
    EXPECT_EQ(prefix->net->place(0)->initialTokens, 0u);
    EXPECT_EQ(prefix->net->transition(0)->preset.count, 0u);
    destroyLoaded(prefix);
}

void expectSyntaxError(const std::vector<unsigned char>& bytes, const std::string& what) {
    TempFile file(bytes);
    std::string message = std::string("\nError: incorrect syntax of ") + file.path() + "\n";
    EXPECT_EXIT(loadPrefix(file.path()), testing::ExitedWithCode(2), testing::HasSubstr(message)) << what;
}

TEST(PrefixReaderDeathTest, TruncatedFilesAreSyntaxErrors) {
    const std::vector<unsigned char> whole = toggleRaw().bytes;
    // Cut inside C, E, the labels, a condition, the cut-off list, the skipped section,
    // P, T, L, a place name, before the separator, and in the last transition name.
    const size_t cuts[] = {0, 3, 6, 10, 30, 64, 70, 74, 78, 82, 86, 89, 93, 99, 103};
    for (size_t cut : cuts) expectSyntaxError(std::vector<unsigned char>(whole.begin(), whole.begin() + cut), "cut at " + std::to_string(cut));
}

TEST(PrefixReaderDeathTest, FieldsOutsideTheirRangeAreSyntaxErrors) {
    struct Case {
        const char* what;
        size_t word;  // word index in the toggle file
        uint32_t value;
    };
    const Case cases[] = {
        {"event label 0", 2, 0},           {"event label above T", 3, 3},
        {"place index 0", 4, 0},           {"place index above P", 8, 3},
        {"producer above E", 9, 3},        {"consumer above E", 6, 3},
        {"cut-off event above E", 15, 3},  {"correspondent above E", 16, 5},
        {"name longer than L", 21, 3},     {"huge condition count", 0, 0xFFFFFFFFu},
        {"huge event count", 1, 1u << 30}, {"huge place count", 19, 0xFFFFFFF0u},
        {"huge transition count", 20, 0xFFFFFFF0u},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = toggleRaw().bytes;
        for (int k = 0; k < 4; k++) bytes[c.word * 4 + k] = static_cast<unsigned char>(c.value >> (8 * k));
        expectSyntaxError(bytes, c.what);
    }
}

TEST(PrefixReaderDeathTest, FourBillionConditionsFailAtOnce) {
    RawFile f;
    f.words({4000000000u, 0});
    expectSyntaxError(f.bytes, "four billion conditions");
}

TEST(PrefixReaderDeathTest, MissingFileCannotBeOpened) {
    EXPECT_EXIT(loadPrefix("/nonexistent/dir/x.mci"), testing::ExitedWithCode(2),
                testing::HasSubstr("\nError: cannot open /nonexistent/dir/x.mci for input\n"));
}

}  // namespace
