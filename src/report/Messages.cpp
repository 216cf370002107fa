#include "report/Messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "report/Format.h"

int ErrorLevel = 0;

namespace {

FatalExitHook fatalExitHook = nullptr;

[[noreturn]] void endRun(int status) {
    if (fatalExitHook) fatalExitHook(status);
    std::exit(status);
}

void report(int level, const char* kind, const char* format, va_list args) {
    std::string text;
    appendFormattedV(text, format, args);
    std::fprintf(stderr, "\n%s: %s\n", kind, text.c_str());
    if (ErrorLevel < level) ErrorLevel = level;
}

}  // namespace

void reportError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    report(2, "Error", format, args);
    va_end(args);
}

void reportWarning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    report(1, "Warning", format, args);
    va_end(args);
}

void failFatal(const char* format, ...) {
    va_list args;
    va_start(args, format);
    report(2, "Error", format, args);
    va_end(args);
    endRun(ErrorLevel);
}

void onMemoryExhausted() {
    // Formatting would need the heap that has just run out: write the fixed text directly.
    std::fputs("\nError: memory overflow\n", stderr);
    ErrorLevel = 2;
    endRun(ErrorLevel);
}

void installMemoryExhaustionHandler() {
    std::set_new_handler(onMemoryExhausted);
}

void setFatalExitHook(FatalExitHook hook) { fatalExitHook = hook; }
