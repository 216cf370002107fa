#include "report/Messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "report/ErrorStream.h"
#include "report/Format.h"

std::atomic<int> ErrorLevel(0);

namespace {

FatalExitHook fatalExitHook = nullptr;
std::atomic<int> warningsMuted(0);

void raiseErrorLevel(int level) {
    int now = ErrorLevel.load();
    while (now < level && !ErrorLevel.compare_exchange_weak(now, level)) {
    }
}

// The message and the exit under one hold of the stream: however many threads
// fail at once, one message is written. A hook sees the message written first.
[[noreturn]] void endRun(const char* text) {
    raiseErrorLevel(2);
    if (fatalExitHook) {
        writeErrorStreamNow(text);
        fatalExitHook(ErrorLevel);
        endProcess(ErrorLevel);
    }
    endProcessWith(text, ErrorLevel);
}

std::string messageText(const char* kind, const char* format, va_list args) {
    std::string text = "\n";
    text += kind;
    text += ": ";
    appendFormattedV(text, format, args);
    text += "\n";
    return text;
}

void report(int level, const char* kind, const char* format, va_list args) {
    writeErrorStream(messageText(kind, format, args));
    raiseErrorLevel(level);
}

}  // namespace

void reportError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    report(2, "Error", format, args);
    va_end(args);
}

void muteWarnings() { warningsMuted++; }
void unmuteWarnings() { warningsMuted--; }

void reportWarning(const char* format, ...) {
    if (warningsMuted.load() > 0) return;
    va_list args;
    va_start(args, format);
    report(1, "Warning", format, args);
    va_end(args);
}

// The message is written at once, also from a section whose earlier sections
// are still running: what is printed stays a prefix of a one-thread run's
// output, followed by the message that ends it.
void failFatal(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = messageText("Error", format, args);
    va_end(args);
    endRun(text.c_str());
}

void onMemoryExhausted() {
    // Formatting would need the heap that has just run out: write the fixed text directly.
    endRun("\nError: memory overflow\n");
}

void installMemoryExhaustionHandler() {
    std::set_new_handler(onMemoryExhausted);
}

void setFatalExitHook(FatalExitHook hook) { fatalExitHook = hook; }
