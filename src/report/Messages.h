#ifndef VEXIL_REPORT_MESSAGES_H
#define VEXIL_REPORT_MESSAGES_H

// Process-wide error level and the reporting operations.
// ErrorLevel is 0 (nothing reported), 1 (warnings only) or 2 (an error);
// it never decreases and becomes the exit status. Any thread may report;
// messages go through the error stream's one path (report/ErrorStream.h).

#include <atomic>

extern std::atomic<int> ErrorLevel;

// "\nError: %s\n" on stderr; raises ErrorLevel to 2 and returns.
void reportError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "\nWarning: %s\n" on stderr; raises ErrorLevel to 1 and returns.
void reportWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
// While muted, warnings are dropped and leave ErrorLevel as it is: for the
// runs a program makes on nets derived from its input, whose labels warn as
// the input's already did. Counts: each mute is undone by one unmute.
void muteWarnings();
void unmuteWarnings();
// reportError, then exit with ErrorLevel.
[[noreturn]] void failFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "memory overflow" and exit 2; allocates nothing on its way out.
[[noreturn]] void onMemoryExhausted();
// Makes a failed 'new' end the run through onMemoryExhausted.
void installMemoryExhaustionHandler();

// Runs where failFatal and onMemoryExhausted end the process, with the exit
// status; null restores the default, exit(). A harness that must survive
// fatal input installs one that throws; a hook that returns still exits.
typedef void (*FatalExitHook)(int status);
void setFatalExitHook(FatalExitHook hook);

#endif
