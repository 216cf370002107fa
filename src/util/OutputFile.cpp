#include "util/OutputFile.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "report/Messages.h"

namespace {

const int MaxLinks = 40;  // as the kernel counts them before ELOOP

bool cannotWrite(const char* path, int error) {
    reportError("cannot write %s: %s", path,
                error == ELOOP ? "too many levels of symbolic links" : std::strerror(error));
    return false;
}

bool writeAll(int fd, const std::vector<unsigned char>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a path names once every symbolic link is followed; it need not
// exist. False with errno ELOOP for a loop, or the reason lstat gave.
bool followLinks(const char* path, std::string& target) {
    target = path;
    for (int hops = 0; hops <= MaxLinks; hops++) {
        struct stat s;
        if (lstat(target.c_str(), &s) != 0) return errno == ENOENT;  // a missing directory fails later
        if (!S_ISLNK(s.st_mode)) return true;
        // Links of /proc report no size.
        std::string text(static_cast<size_t>(s.st_size > PATH_MAX ? s.st_size : PATH_MAX) + 1, '\0');
        ssize_t n = readlink(target.c_str(), &text[0], text.size());
        if (n < 0) return false;
        text.resize(static_cast<size_t>(n));
        target = text[0] == '/' ? text : directoryOf(target) + "/" + text;
    }
    errno = ELOOP;
    return false;
}

// The temporary file being written, for the signal handler; null when none.
const char* volatile pendingTemporary = nullptr;
const int CaughtSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

void removePendingTemporary() {
    const char* temporary = pendingTemporary;
    if (temporary) unlink(temporary);
}

namespace {

extern "C" void removeTemporaryAndStop(int signal) {
    const char* temporary = pendingTemporary;
    if (temporary) unlink(temporary);
    std::signal(signal, SIG_DFL);
    raise(signal);  // delivered with the default action once the handler returns
}

// Catches the signals that end a run while a temporary file exists; those the
// process ignores stay ignored. Restores the previous actions when it goes.
class TemporaryGuard {
public:
    TemporaryGuard() {
        sigemptyset(&caught);
        for (int s : CaughtSignals) sigaddset(&caught, s);
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = removeTemporaryAndStop;
        action.sa_mask = caught;
        for (int i = 0; i < 3; i++) {
            sigaction(CaughtSignals[i], nullptr, &previous[i]);
            if (previous[i].sa_handler != SIG_IGN) sigaction(CaughtSignals[i], &action, nullptr);
        }
    }
    ~TemporaryGuard() {
        for (int i = 0; i < 3; i++) sigaction(CaughtSignals[i], &previous[i], nullptr);
    }
    // Runs between block() and unblock() cannot be cut by the signals, so the
    // handler never sees a file created but not yet recorded, or renamed but
    // still recorded.
    void block() { sigprocmask(SIG_BLOCK, &caught, &saved); }
    void unblock() { sigprocmask(SIG_SETMASK, &saved, nullptr); }

private:
    sigset_t caught, saved;
    struct sigaction previous[3];
};

// Creates ".NAME.vexil-tmp.PID" (with ".N" added when a file of that name is
// already there) in the directory of target; -1 with errno on failure.
int createTemporary(const std::string& target, std::string& temporary, TemporaryGuard& guard) {
    std::string base = baseOf(target).substr(0, 200);  // room for the suffix within a name's length
    std::string stem = directoryOf(target) + "/." + base + ".vexil-tmp." + std::to_string(getpid());
    for (int attempt = 0; attempt < 100; attempt++) {
        temporary = attempt ? stem + "." + std::to_string(attempt) : stem;
        guard.block();
        int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) pendingTemporary = temporary.c_str();
        int error = errno;
        guard.unblock();
        if (fd >= 0 || error != EEXIST) {
            errno = error;
            return fd;
        }
    }
    return -1;
}

bool writeInPlace(const char* path, const std::vector<unsigned char>& bytes) {
    int fd = open(path, O_WRONLY);
    if (fd < 0) return cannotWrite(path, errno);
    bool ok = writeAll(fd, bytes);
    int error = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    return ok || cannotWrite(path, error);
}

// A path that names a file not yet there, spelled the same way for the same
// place: its directory resolved, its own name kept.
std::string canonicalNew(const std::string& path) {
    char* directory = realpath(directoryOf(path).c_str(), nullptr);
    if (!directory) return path;
    std::string result = std::string(directory) + "/" + baseOf(path);
    std::free(directory);
    return result;
}

}  // namespace

bool checkOutputPath(const char* output, const char* input) {
    struct stat out, in;
    if (stat(output, &out) != 0) {
        // A new file; its directory is checked when it is written.
        return errno != ELOOP || cannotWrite(output, ELOOP);
    }
    bool hasInput = std::strcmp(input, "-") == 0 ? fstat(0, &in) == 0 : stat(input, &in) == 0;
    if (hasInput && in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
        reportError("cannot write %s: it is the input file", output);
        return false;
    }
    if (S_ISDIR(out.st_mode)) {
        reportError("cannot write %s: it is a directory", output);
        return false;
    }
    // The mode bits count even where access() would not refuse (for root).
    if (S_ISREG(out.st_mode) && (access(output, W_OK) != 0 || (out.st_mode & 0222) == 0)) {
        reportError("cannot write %s: it is read-only", output);
        return false;
    }
    return true;
}

bool sameFile(const char* a, const char* b) {
    struct stat sa, sb;
    bool hasA = stat(a, &sa) == 0, hasB = stat(b, &sb) == 0;
    if (hasA || hasB) return hasA && hasB && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    std::string ta, tb;
    if (!followLinks(a, ta) || !followLinks(b, tb)) return false;
    return canonicalNew(ta) == canonicalNew(tb);
}

bool isStandardInputFile(const char* path) {
    struct stat in, file;
    return fstat(0, &in) == 0 && S_ISREG(in.st_mode) && stat(path, &file) == 0 && in.st_dev == file.st_dev &&
           in.st_ino == file.st_ino;
}

bool writeOutputFile(const char* output, const std::vector<unsigned char>& bytes) {
    struct stat existing;
    bool exists = stat(output, &existing) == 0;
    if (!exists && errno == ELOOP) return cannotWrite(output, ELOOP);
    if (exists && S_ISDIR(existing.st_mode)) {
        reportError("cannot write %s: it is a directory", output);
        return false;
    }
    // Through the path itself, which also serves links the kernel resolves
    // itself (/dev/stdout to a pipe).
    if (exists && !S_ISREG(existing.st_mode)) return writeInPlace(output, bytes);
    std::string target;
    if (!followLinks(output, target)) return cannotWrite(output, errno);

    TemporaryGuard guard;
    std::string temporary;
    int fd = createTemporary(target, temporary, guard);
    if (fd < 0) return cannotWrite(output, errno);
    mode_t mode;
    if (exists) {
        mode = existing.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = fchmod(fd, mode) == 0 && writeAll(fd, bytes) && fsync(fd) == 0;
    int error = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    guard.block();
    bool renamed = ok && rename(temporary.c_str(), target.c_str()) == 0;
    if (ok && !renamed) error = errno;
    if (!renamed) unlink(temporary.c_str());
    pendingTemporary = nullptr;
    guard.unblock();
    return renamed || cannotWrite(output, error);
}

bool flushStandardOutput() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    reportError("cannot write the standard output");
    return false;
}
