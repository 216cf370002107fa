/*
 * Writes a byte vector to a path so that a regular file is replaced whole or keeps its old
 * content. The bytes go to a temporary file beside the target, which is then renamed over it; an
 * existing target that is not a regular file, such as a device, is written directly.
 * checkOutputPath refuses unusable paths without writing anything.
 */
#include "unfold/OutputFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "report/Messages.h"

namespace {

bool cannotWrite(const char* path, const char* why) {
    reportError("cannot write %s: %s", path, why);
    return false;
}

// One write may take only part of the bytes, so the loop goes on from what is done; a call
// interrupted by a signal is repeated.
bool writeAll(int fd, const std::vector<unsigned char>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The file a path names: a symbolic link is replaced through, not over.
std::string targetOf(const char* path) {
    struct stat link;
    if (lstat(path, &link) == 0 && S_ISLNK(link.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(path, resolved)) return resolved;
    }
    return path;
}

bool writeInPlace(const char* path, const std::vector<unsigned char>& bytes) {
    int fd = open(path, O_WRONLY);
    if (fd < 0) return cannotWrite(path, std::strerror(errno));
    bool ok = writeAll(fd, bytes);
    // Saved before close, which may overwrite errno, so that the first failure is the one
    // reported.
    int error = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    return ok || cannotWrite(path, std::strerror(error));
}

}  // namespace

bool checkOutputPath(const char* output, const char* input) {
    struct stat out, in;
    if (stat(output, &out) != 0) return true;  // a new file; its directory is checked when it is written
    // Equal device and inode numbers mean one file, however the two paths are spelled or linked.
    if (stat(input, &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
        return cannotWrite(output, "it is the input file");
    if (S_ISDIR(out.st_mode)) return cannotWrite(output, "it is a directory");
    // The mode bits count even where access() would not refuse (for root).
    if (S_ISREG(out.st_mode) && (access(output, W_OK) != 0 || (out.st_mode & 0222) == 0))
        return cannotWrite(output, "it is read-only");
    return true;
}

bool writeOutputFile(const char* output, const std::vector<unsigned char>& bytes) {
    std::string target = targetOf(output);
    struct stat existing;
    bool exists = stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) return cannotWrite(output, "it is a directory");
    if (exists && !S_ISREG(existing.st_mode)) return writeInPlace(output, bytes);

    // In the target's own directory, because rename cannot cross file systems.
    std::string temporary = target + ".XXXXXX";
    int fd = mkstemp(&temporary[0]);
    if (fd < 0) return cannotWrite(output, std::strerror(errno));
    mode_t mode;
    if (exists) {
        mode = existing.st_mode & 07777;
    } else {
        // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives
        // 0666 & ~022 = 0644; without the fchmod below the file would keep mkstemp's 0600.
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
    if (ok && rename(temporary.c_str(), target.c_str()) == 0) return true;
    if (ok) error = errno;
    unlink(temporary.c_str());
    return cannotWrite(output, std::strerror(error));
}
