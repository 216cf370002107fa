#include "util/ForkedWork.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "report/ErrorStream.h"
#include "report/Messages.h"
#include "util/Memory.h"

namespace {

// What the children share, one counter each: at 0 the next item to hand out, at 1 + k the item child k is
// working on (UINT32_MAX between items).
size_t sharedBytes(unsigned processes) { return sizeof(std::atomic<uint32_t>) * (1 + processes); }

struct Child {
    pid_t pid = -1;
    int from = -1;          // read end of its result pipe, -1 once at its end
    FILE* errors = nullptr; // its error stream, kept to be replayed if it fails
    std::string received;   // frames not yet complete
};

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::string contents(FILE* file) {
    std::string text;
    struct stat info;
    int fd = fileno(file);
    if (fstat(fd, &info) != 0) return text;
    text.resize(static_cast<size_t>(info.st_size));
    size_t got = 0;
    while (got < text.size()) {
        ssize_t n = pread(fd, &text[got], text.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    text.resize(got);
    return text;
}

// A frame: the item, the length of its text, the text.
void takeFrames(Child& c, std::vector<std::string>& results, std::vector<bool>& have,
                const std::function<void(uint32_t)>& done) {
    size_t at = 0;
    while (c.received.size() - at >= 8) {
        uint32_t head[2];
        std::memcpy(head, c.received.data() + at, 8);
        if (c.received.size() - at - 8 < head[1]) break;
        assert(head[0] < results.size() && !have[head[0]]);
        results[head[0]].assign(c.received, at + 8, head[1]);
        have[head[0]] = true;
        at += 8 + head[1];
        if (done) done(head[0]);
    }
    c.received.erase(0, at);
}

// Takes runs of consecutive items, each a share of what is left, down to one
// item: neighbouring items often share work a child keeps, and the last runs
// are short enough that the children end together.
[[noreturn]] void childLoop(uint32_t count, unsigned processes, std::atomic<uint32_t>* counters, unsigned self,
                            int to, const std::function<std::string(uint32_t)>& work) {
    std::atomic<uint32_t>* next = &counters[0];
    for (uint32_t first = next->load();;) {
        if (first >= count) break;
        uint32_t run = std::max<uint32_t>(1, (count - first) / (4 * processes));
        if (!next->compare_exchange_weak(first, first + run)) continue;  // first reloaded
        for (uint32_t item = first; item < first + run; item++) {
            counters[1 + self].store(item);
            std::string text = work(item);
            uint32_t head[2] = {item, static_cast<uint32_t>(text.size())};
            if (!writeAll(to, reinterpret_cast<const char*>(head), 8) || !writeAll(to, text.data(), text.size()))
                _exit(2);  // the parent is gone
            counters[1 + self].store(UINT32_MAX);  // between items
        }
        first = next->load();
    }
    std::fflush(nullptr);
    _exit(0);
}

// Ends the run after a child failed, as a failure of the caller would: the
// others stopped, the child's error stream written, then an error naming its
// item and how it ended, status 2.
[[noreturn]] void failAs(std::vector<Child>& children, size_t failed, int status, uint32_t item,
                         const std::function<std::string(uint32_t)>& name) {
    for (size_t k = 0; k < children.size(); k++)
        if (k != failed && children[k].pid > 0) kill(children[k].pid, SIGKILL);
    for (size_t k = 0; k < children.size(); k++)
        if (k != failed && children[k].pid > 0) {
            int ignored;
            while (waitpid(children[k].pid, &ignored, 0) < 0 && errno == EINTR) {
            }
        }
    std::string text = contents(children[failed].errors);
    if (!text.empty()) writeErrorStream(text);
    std::string what = item == UINT32_MAX ? std::string("a worker process")
                                          : (name ? name(item) : "item " + std::to_string(item)) + ": the worker process";
    if (WIFSIGNALED(status))
        failFatal("%s died of signal %d (%s)", what.c_str(), WTERMSIG(status), strsignal(WTERMSIG(status)));
    failFatal("%s ended with status %d", what.c_str(), WIFEXITED(status) ? WEXITSTATUS(status) : 2);
}

}  // namespace

void runForked(uint32_t count, unsigned processes, const std::function<std::string(uint32_t)>& work,
               std::vector<std::string>& results, const std::function<void(uint32_t)>& done,
               const std::function<std::string(uint32_t)>& name) {
    auto here = [&](uint32_t i) {
        results[i] = work(i);
        if (done) done(i);
    };
    results.assign(count, std::string());
    if (processes > count) processes = count;
    void* shared = processes >= 2 ? mmap(nullptr, sharedBytes(processes), PROT_READ | PROT_WRITE,
                                         MAP_SHARED | MAP_ANONYMOUS, -1, 0)
                                  : MAP_FAILED;
    if (shared == MAP_FAILED) {
        for (uint32_t i = 0; i < count; i++) here(i);
        return;
    }
    std::atomic<uint32_t>* counters = static_cast<std::atomic<uint32_t>*>(shared);
    new (&counters[0]) std::atomic<uint32_t>(0);
    for (unsigned k = 0; k < processes; k++) new (&counters[1 + k]) std::atomic<uint32_t>(UINT32_MAX);
    std::fflush(nullptr);  // nothing buffered is written twice
    const pid_t parent = getpid();
    std::vector<Child> children;
    for (unsigned k = 0; k < processes; k++) {
        int ends[2];
        FILE* errors = tmpfile();
        if (!errors) break;
        if (pipe(ends) != 0) {
            fclose(errors);
            break;
        }
        pid_t pid = fork();
        if (pid < 0) {
            close(ends[0]);
            close(ends[1]);
            fclose(errors);
            break;
        }
        if (pid == 0) {
#ifdef __linux__
            prctl(PR_SET_PDEATHSIG, SIGKILL);  // no orphan outlives a parent that was killed
#endif
            if (getppid() != parent) _exit(2);
            close(ends[0]);
            for (const Child& c : children) close(c.from);
            dup2(fileno(errors), 2);
            childLoop(count, processes, counters, static_cast<unsigned>(children.size()), ends[1], work);
        }
        close(ends[1]);
        watchProcess(pid);  // its memory counts with the caller's
        Child c;
        c.pid = pid;
        c.from = ends[0];
        c.errors = errors;
        children.push_back(c);
    }
    std::vector<bool> have(count, false);
    if (children.empty()) {
        for (uint32_t i = 0; i < count; i++) here(i);
    }
    for (size_t open = children.size(); open > 0;) {
        std::vector<pollfd> fds;
        std::vector<size_t> of;
        for (size_t k = 0; k < children.size(); k++)
            if (children[k].from >= 0) {
                fds.push_back({children[k].from, POLLIN, 0});
                of.push_back(k);
            }
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (size_t f = 0; f < fds.size(); f++) {
            if (!fds[f].revents) continue;
            Child& c = children[of[f]];
            char buffer[1 << 16];
            ssize_t n = read(c.from, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) {
                c.received.append(buffer, static_cast<size_t>(n));
                takeFrames(c, results, have, done);
                continue;
            }
            close(c.from);  // at its end: it exited or died
            c.from = -1;
            open--;
            int status = 0;
            while (waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
            }
            unwatchProcess(c.pid);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                failAs(children, of[f], status, counters[1 + of[f]].load(), name);
            c.pid = -1;
            std::string text = contents(c.errors);
            if (!text.empty()) writeErrorStream(text);
        }
    }
    for (Child& c : children) {  // all reaped, unless polling failed
        if (c.pid > 0) {
            kill(c.pid, SIGKILL);
            int ignored;
            while (waitpid(c.pid, &ignored, 0) < 0 && errno == EINTR) {
            }
            unwatchProcess(c.pid);
        }
        if (c.from >= 0) close(c.from);
        fclose(c.errors);
    }
    munmap(shared, sharedBytes(processes));
    for (uint32_t i = 0; i < count && !children.empty(); i++)
        if (!have[i]) here(i);  // only when polling failed: the rest here
}
