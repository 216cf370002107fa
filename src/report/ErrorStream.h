#ifndef VEXIL_REPORT_ERRORSTREAM_H
#define VEXIL_REPORT_ERRORSTREAM_H

// The one path to stderr. Writers on several threads are serialised. A thread
// bound to a section of an OrderedSections that is not at its head has its
// text held back until every earlier section is closed, so the stream reads as
// if the sections had run one after another.

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

void writeErrorStream(const std::string& text);

// For the fatal path: writes at once, past any section, allocating nothing.
void writeErrorStreamNow(const char* text);

// Flushes the standard streams and ends the process. The stream stays locked,
// so nothing is written after the fatal message. While other threads run,
// static destructors are skipped: those threads may still use them.
[[noreturn]] void endProcess(int status);

// The fatal path: writes text at once, past any section, then ends the process
// as endProcess does, without letting go of the stream in between. Of threads
// failing at once only the first writes its text; the others wait for the
// exit. Allocates nothing.
[[noreturn]] void endProcessWith(const char* text, int status);

// A self-overwriting line for a terminal, drawn at the end of the stream's
// text (on a line of its own when the text ends inside a line). Every other
// write takes it away first, leaving the cursor where the text had left it;
// showProgress draws it again.
void showProgress(const std::string& line);
void clearProgress();

// Writes text to another stream and flushes it, the progress line taken away
// first when that stream is a terminal too, where the line would be in the
// way. False when the write fails.
bool writeBesideProgress(std::FILE* stream, const std::string& text);

// Sections 0 .. count-1, in the order their text must appear. The head is the
// first section not yet closed; its thread writes through, and when it closes
// the held text of the next ones is written.
class OrderedSections {
public:
    explicit OrderedSections(uint32_t count);
    ~OrderedSections();
    OrderedSections(const OrderedSections&) = delete;
    OrderedSections& operator=(const OrderedSections&) = delete;

    // Binds the calling thread to section k until it closes it; one section per thread at a time.
    void enter(uint32_t k);
    void close();

private:
    friend void writeErrorStream(const std::string& text);
    // By section, only for sections with text held back: a pass over many
    // records, nearly all silent, keeps a bit for each and nothing more.
    std::map<uint32_t, std::string> held;
    std::vector<bool> closed;
    uint32_t head = 0;
};

// Enters section k of sections for the scope; closes it also when unwinding.
class SectionScope {
public:
    SectionScope(OrderedSections& sections, uint32_t k) : sections(sections) { sections.enter(k); }
    ~SectionScope() { sections.close(); }
    SectionScope(const SectionScope&) = delete;
    SectionScope& operator=(const SectionScope&) = delete;

private:
    OrderedSections& sections;
};

// Marks a span during which other threads may run beside the calling one.
class WorkerThreadScope {
public:
    WorkerThreadScope();
    ~WorkerThreadScope();
    WorkerThreadScope(const WorkerThreadScope&) = delete;
    WorkerThreadScope& operator=(const WorkerThreadScope&) = delete;
};

#endif
