#include "report/ErrorStream.h"

#include <atomic>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <unistd.h>

namespace {

// Recursive: the fatal path may run while its thread holds the lock (memory
// running out inside a write). Made before main, as the fatal path may be the
// first to need it, with no heap left.
std::recursive_mutex streamMutex;
std::recursive_mutex& streamLock() { return streamMutex; }

struct Binding {
    OrderedSections* sections;
    uint32_t section;
};
thread_local Binding binding = {nullptr, 0};

std::atomic<int> workerThreads(0);

// The progress line, if shown. column: characters of the stream's own text
// after its last line feed; the line then sits one line below, at column 0.
struct ProgressState {
    bool shown = false;
    bool belowText = false;
    uint32_t column = 0;
};
ProgressState progress;

// Allocates nothing: the fatal path takes the line away too.
void eraseProgress() {
    if (!progress.shown) return;
    std::fputs("\r\x1b[K", stderr);
    if (progress.belowText) {
        std::fputs("\x1b[A", stderr);
        if (progress.column > 0) std::fprintf(stderr, "\x1b[%uC", progress.column);
    }
    progress.shown = false;
}

void writeRaw(const char* text, size_t length) {
    eraseProgress();
    std::fwrite(text, 1, length, stderr);
    for (size_t i = 0; i < length; i++) progress.column = text[i] == '\n' ? 0 : progress.column + 1;
}

}  // namespace

void writeErrorStream(const std::string& text) {
    std::lock_guard<std::recursive_mutex> guard(streamLock());
    OrderedSections* sections = binding.sections;
    if (sections && binding.section != sections->head) sections->held[binding.section] += text;
    else writeRaw(text.data(), text.size());
}

void writeErrorStreamNow(const char* text) {
    std::lock_guard<std::recursive_mutex> guard(streamLock());
    writeRaw(text, std::strlen(text));
}

void showProgress(const std::string& line) {
    std::lock_guard<std::recursive_mutex> guard(streamLock());
    if (progress.shown) {
        std::fputs("\r", stderr);
    } else {
        progress.belowText = progress.column > 0;
        if (progress.belowText) std::fputs("\n", stderr);
    }
    std::fputs(line.c_str(), stderr);
    std::fputs("\x1b[K", stderr);
    progress.shown = true;
}

void clearProgress() {
    std::lock_guard<std::recursive_mutex> guard(streamLock());
    eraseProgress();
}

bool writeBesideProgress(std::FILE* stream, const std::string& text) {
    std::lock_guard<std::recursive_mutex> guard(streamLock());
    if (progress.shown && isatty(fileno(stream))) eraseProgress();
    size_t written = std::fwrite(text.data(), 1, text.size(), stream);
    return std::fflush(stream) == 0 && written == text.size();
}

void endProcess(int status) {
    streamLock().lock();  // held until the end
    std::fflush(nullptr);
    if (workerThreads.load() > 0) std::_Exit(status);
    std::exit(status);
}

void endProcessWith(const char* text, int status) {
    streamLock().lock();  // held until the end; a second failing thread waits here
    static bool ending = false;
    if (ending) std::_Exit(status);  // a failure of this thread on its way out
    ending = true;
    writeRaw(text, std::strlen(text));
    endProcess(status);
}

OrderedSections::OrderedSections(uint32_t count) : closed(count, false) {}

// Sections never entered (the work was abandoned) hold nothing.
OrderedSections::~OrderedSections() {}

void OrderedSections::enter(uint32_t k) {
    assert(!binding.sections && k < closed.size());
    binding = {this, k};
}

void OrderedSections::close() {
    std::lock_guard<std::recursive_mutex> guard(streamLock());
    assert(binding.sections == this);
    closed[binding.section] = true;
    binding = {nullptr, 0};
    while (head < closed.size() && closed[head]) {
        head++;
        auto text = held.find(head);
        if (text != held.end()) {
            writeRaw(text->second.data(), text->second.size());
            held.erase(text);
        }
    }
}

WorkerThreadScope::WorkerThreadScope() { workerThreads++; }

WorkerThreadScope::~WorkerThreadScope() { workerThreads--; }
