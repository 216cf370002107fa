/*
 * Checks the reader of binary prefix files from two sides: well-formed input must load into the
 * expected net, events, conditions and cut-offs, while damaged input must end the process with
 * exit code 2 and an error that names the path. The toggle net is the common ground: the first
 * test shows that the builder and the hand-written words give identical bytes, and the truncation,
 * range and stream tests then reuse those words. Successful loads are released with destroyLoaded;
 * failing ones run in the child process of a death test.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>

#include "PrefixFixture.h"
#include "model/Prefix.h"

namespace {

// The toggle net: p1 -> i.a+ -> p2 -> i.a- -> p1, p1 marked; e2 is a cut-off.
PrefixBuilder toggle() {
    PrefixBuilder b;
    b.places({"p1", "p2"}).transitions({"i.a+", "i.a-"});
    // Event numbers start at 1, since 0 stands for "no producer" and also ends a list. Here e1 is
    // 1 and e2 is 2.
    uint32_t e1 = b.event("i.a+"), e2 = b.event("i.a-");
    b.initial("p1", {e1});
    b.condition("p2", e1, {e2});
    b.condition("p1", e2, {});
    // Correspondent 0 is the initial configuration, not an event: firing e2 leads back to the
    // marking of p1.
    b.cutOff(e2, 0);
    return b;
}

// The words of the toggle file, as a reference for damaged variants.
RawFile toggleRaw() {
    RawFile f;
    // C = 3, E = 2 and the labels 1, 2. Then each condition as place, producer and consumers ended
    // by 0: (1 0 1 0), (2 1 2 0), (1 2 0). Then the cut-off pair 2 0 with its end 0, an empty
    // skipped section 0, and P = 2, T = 2, L = 4.
    f.words({3, 2, 1, 2, 1, 0, 1, 0, 2, 1, 2, 0, 1, 2, 0, 2, 0, 0, 0, 2, 2, 4});
    f.text("p1").text("p2").byte(0).text("i.a+").text("i.a-").byte(0);
    return f;
}

TEST(PrefixReader, WorkedExampleHasExactBytesAndLoads) {
    EXPECT_EQ(toggle().bytes(), toggleRaw().bytes);
    // 22 words of 4 bytes give 88. The names with their terminators and the separator after the
    // places give 3 + 3 + 1 + 5 + 5 = 17, and one closing byte follows.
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
    // Only conditions without a producer count as tokens. The third condition is also on p1 but
    // comes from e2, so the count stays at 1.
    EXPECT_EQ(net.place(0)->initialTokens, 1u);
    EXPECT_EQ(net.place(1)->initialTokens, 0u);

    Event* e2 = prefix->event(1);
    EXPECT_FALSE(prefix->event(0)->isCutOff());
    EXPECT_TRUE(e2->isCutOff());
    EXPECT_EQ(e2->cutOff.kind, CutOffState::InitialConfiguration);
    // A condition takes its cut-off state from its producer, here e2; an initial condition has
    // none.
    EXPECT_TRUE(prefix->condition(2)->isCutOff());
    EXPECT_FALSE(prefix->condition(0)->isCutOff());
    EXPECT_EQ(prefix->condition(1)->producer, prefix->event(0));
    EXPECT_EQ(prefix->condition(0)->producer, nullptr);
    destroyLoaded(prefix);
}

TEST(PrefixReader, ListsAreSortedAndArcsComeFromFirstEvent) {
    // Two events of t with different presets; consumers listed out of order.
    PrefixBuilder b;
    b.places({"p", "q", "r"}).transitions({"O.t+", "O.u+", "O.never+"});
    // The numbers are t1 = 1, u = 2 and t2 = 3, so the list {u, t1} below reaches the file as 2, 1
    // and must come back as 1, 2.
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
    // The file lists the condition of q before that of p, so this order comes from sorting by
    // place, not from the order of the conditions.
    EXPECT_STREQ(t->preset[0]->name(), "p");
    EXPECT_STREQ(t->preset[1]->name(), "q");
    // Without an event there is nothing to derive arcs from, so both lists stay empty.
    Transition* never = prefix->net->transition(2);
    EXPECT_EQ(never->preset.count + never->postset.count, 0u);
    destroyLoaded(prefix);
}

TEST(PrefixReader, CutOffKindsSkippedSectionSeparatorAndTokens) {
    RawFile f;
    f.words({3, 2, 1, 1});                 // C, E, labels
    f.words({1, 0, 1, 0, 1, 0, 2, 0});     // two initial conditions of p1
    f.words({2, 1, 0});                    // c3 produced by e1
    // The pairs are (1, 2), (2, 0xFFFFFFFF) and (1, 0), then the end 0. For e1 the correspondent 0
    // replaces 2, and the all-ones word marks e2 as a cut-off without a correspondent.
    f.words({1, 2, 2, 0xFFFFFFFFu, 1, 0, 0});  // e1 listed twice: last pair wins
    f.words({5, 6, 0, 7, 0, 0});           // a non-empty skipped section
    f.words({2, 1, 4});
    // The separator may hold a value other than 0, and bytes after the last transition name are
    // ignored.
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
    // No conditions and two events with label 1; the pair (1, 2) makes the second event the
    // correspondent of the first. The file ends right after the last name, so the closing byte of
    // the toggle file is not required.
    g.words({0, 2, 1, 1, 1, 2, 0, 0, 1, 1, 4}).text("p").byte(0).text("O.a+");
    TempFile second(g.bytes);
    prefix = loadForTest(second);
    EXPECT_EQ(prefix->event(0)->cutOff.kind, CutOffState::CorrespondentEvent);
    EXPECT_EQ(prefix->event(0)->cutOff.correspondent, prefix->event(1));
    destroyLoaded(prefix);
}

TEST(PrefixReader, EmptyPrefixWithNet) {
    RawFile f;
    // The four zeros are C, E, the end of the cut-off list and the skipped section. Places and
    // transitions must still be loaded although nothing refers to them.
    f.words({0, 0, 0, 0, 2, 1, 4}).text("p1").text("p2").byte(0).text("O.a+");
    TempFile file(f.bytes);
    Prefix* prefix = loadForTest(file);
    EXPECT_EQ(prefix->eventCount(), 0u);
    EXPECT_EQ(prefix->net->place(0)->initialTokens, 0u);
    EXPECT_EQ(prefix->net->transition(0)->preset.count, 0u);
    destroyLoaded(prefix);
}

// loadPrefix exits on bad input, so it runs in the child process of EXPECT_EXIT, which compares
// the child's exit code and its stderr. The file must exist until the child has read it, hence the
// local TempFile.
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
    // In the toggle file P, T and E are all 2, so 3 is the first value out of range. Labels and
    // place indices stand before P and T, so their upper limits are known only later in the
    // reading. With L = 3 the four characters of "i.a+" are too long.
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
        // Words are stored with the low byte first, so byte k of the word takes bits 8k to 8k + 7.
        for (int k = 0; k < 4; k++) bytes[c.word * 4 + k] = static_cast<unsigned char>(c.value >> (8 * k));
        expectSyntaxError(bytes, c.what);
    }
}

TEST(PrefixReaderDeathTest, FourBillionConditionsFailAtOnce) {
    RawFile f;
    // The file has 8 bytes, while even the shortest condition takes three words: place, producer
    // and the end of its consumers. The first condition already runs into the end of the file.
    f.words({4000000000u, 0});
    expectSyntaxError(f.bytes, "four billion conditions");
}

// Writes 'head' to fd, then zeros up to 64 MiB if asked, then holds fd open
// until released (at most 30 s) and closes it. Whether it got to the end of
// its writing, or closed on its own, before the release tells whether a reader
// waited for more than the prefix.
class HeldWriter {
public:
    HeldWriter(int fd, std::vector<unsigned char> head, bool zeros)
        : thread([this, fd, head, zeros] { run(fd, head, zeros); }) {}
    ~HeldWriter() {
        // The release must come before the join, or the join could last until the 30 seconds of
        // the writer are over.
        release();
        thread.join();
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        wake.notify_all();
    }
    bool doneBeforeRelease() {
        std::lock_guard<std::mutex> lock(mutex);
        return done;
    }

private:
    std::mutex mutex;
    std::condition_variable wake;
    bool released = false, done = false;
    // Declared last so that the mutex, the condition variable and the flags exist before the
    // thread starts to use them.
    std::thread thread;

    // Takes over fd and closes it at the end. A negative fd means there is nothing to write or
    // close.
    void run(int fd, std::vector<unsigned char> head, bool zeros) {
        if (fd < 0) return;
        bool ok = writeAll(fd, head.data(), head.size());
        std::vector<unsigned char> chunk(65536, 0);
        // 64 MiB are 1024 chunks, far more than a pipe buffers, so the writer blocks unless the
        // reader keeps consuming. The flag is looked at between chunks; a write that already
        // blocks ends only when the reading end makes room or closes.
        for (size_t total = 0; ok && zeros && total < (64u << 20) && !isReleased(); total += chunk.size())
            ok = writeAll(fd, chunk.data(), chunk.size());
        {
            std::unique_lock<std::mutex> lock(mutex);
            // wait_for returns the value of the predicate, so false means that 30 seconds passed
            // without a release. A release made before the wait began is seen too, because the
            // predicate is tested first.
            if (!wake.wait_for(lock, std::chrono::seconds(30), [this] { return released; })) done = true;
            if (ok && zeros && !released) done = true;
        }
        close(fd);
    }
    bool isReleased() {
        std::lock_guard<std::mutex> lock(mutex);
        return released;
    }
    // Loops because write may accept fewer bytes than asked. Returns false once a write fails, as
    // it does after the reading end is closed.
    static bool writeAll(int fd, const unsigned char* p, size_t n) {
        while (n > 0) {
            ssize_t w = write(fd, p, n);
            if (w <= 0) return false;
            p += w;
            n -= static_cast<size_t>(w);
        }
        return true;
    }
};

// Inputs without a size: the reader stops after the last transition name and
// does not wait for the writer to finish or close.
TEST(PrefixReader, StreamsAreReadOnlyUpToTheLastName) {
    struct Case {
        const char* what;
        bool fifo;    // a named FIFO opened by path, else a pipe read as a stream
        bool prefix;  // the toggle file first, else nothing
        bool zeros;   // then zeros, else the writer just holds the input open
        uint32_t events, transitions;
    };
    // Zeros alone form a complete empty prefix: C, E, both section ends, P, T and L are all 0, so
    // there are no names to read and the counts are 0.
    const Case cases[] = {
        {"pipe of zeros", false, false, true, 0, 0},
        {"pipe with zeros after a whole prefix", false, true, true, 2, 2},
        {"FIFO held open after a whole prefix", true, true, false, 2, 2},
        {"FIFO of zeros", true, false, true, 0, 0},
    };
    // A writer still busy when the reading end closes would otherwise kill the whole test process
    // with SIGPIPE; ignored, the signal turns into a failed write.
    void (*previous)(int) = std::signal(SIGPIPE, SIG_IGN);
    for (const Case& c : cases) {
        std::vector<unsigned char> head = c.prefix ? toggleRaw().bytes : std::vector<unsigned char>();
        Prefix* prefix = nullptr;
        bool waited;
        if (c.fifo) {
            std::string path = testing::TempDir() + "vexil-fifo-" + std::to_string(getpid());
            // mkfifo fails on an existing path, so a leftover of an earlier run with the same
            // process id is removed first.
            unlink(path.c_str());
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
            int writeEnd = -1;
            // Opening a FIFO blocks until the other end is opened too, so the two opens need two
            // threads. The join makes writeEnd readable here.
            std::thread opener([&] { writeEnd = open(path.c_str(), O_WRONLY); });
            FILE* in = std::fopen(path.c_str(), "rb");  // meets the writer's open
            opener.join();
            ASSERT_TRUE(in && writeEnd >= 0) << c.what;
            {
                HeldWriter writer(writeEnd, head, c.zeros);
                prefix = loadPrefixStream(in, path.c_str());
                // Asked before the release, since it should tell what the writer did while the
                // reader was still on its own.
                waited = writer.doneBeforeRelease();
                writer.release();
                // Must precede the end of the block, where the writer is joined: a thread blocked
                // in write on a full FIFO wakes up only because its reader is gone.
                std::fclose(in);
            }
            unlink(path.c_str());
        } else {
            int ends[2];
            ASSERT_EQ(pipe(ends), 0);
            FILE* in = fdopen(ends[0], "rb");
            HeldWriter writer(ends[1], head, c.zeros);
            prefix = loadPrefixStream(in, "pipe");
            waited = writer.doneBeforeRelease();
            writer.release();
            // Closed before the destructor of writer joins its thread, for the same reason as with
            // the FIFO.
            std::fclose(in);
        }
        EXPECT_FALSE(waited) << c.what << ": the reader waited for the writer";
        EXPECT_EQ(prefix->eventCount(), c.events) << c.what;
        EXPECT_EQ(prefix->net->transitionCount(), c.transitions) << c.what;
        if (c.transitions) {
            EXPECT_STREQ(prefix->net->transition(1)->name(), "i.a-") << c.what;
        }
        destroyLoaded(prefix);
    }
    std::signal(SIGPIPE, previous);
}

TEST(PrefixReaderDeathTest, MissingFileCannotBeOpened) {
    // The directory is missing as well, so the open fails whatever rights the user has.
    EXPECT_EXIT(loadPrefix("/nonexistent/dir/x.mci"), testing::ExitedWithCode(2),
                testing::HasSubstr("\nError: cannot open /nonexistent/dir/x.mci for input\n"));
}

}  // namespace
