#include "util/AtomicFile.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A device or pipe such as /dev/null cannot be replaced: it is written in place.
bool writeInPlace(const char* path, const void* bytes, size_t size) {
    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    bool ok = std::fwrite(bytes, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

}  // namespace

bool writeFileAtomically(const char* path, const void* bytes, size_t size) {
    struct stat existing;
    if (stat(path, &existing) == 0 && !S_ISREG(existing.st_mode)) return writeInPlace(path, bytes, size);
    std::string temporary = std::string(path) + ".XXXXXX";
    int fd = mkstemp(&temporary[0]);
    if (fd < 0) return false;
    // mkstemp creates the file 0600; give it the mode a plain fopen would.
    mode_t mask = umask(0);
    umask(mask);
    bool ok = fchmod(fd, 0666 & ~mask) == 0;
    const char* p = static_cast<const char*>(bytes);
    for (size_t left = size; ok && left > 0;) {
        ssize_t n = write(fd, p, left);
        if (n <= 0) ok = false;
        else p += n, left -= static_cast<size_t>(n);
    }
    if (close(fd) != 0) ok = false;
    if (ok && std::rename(temporary.c_str(), path) == 0) return true;
    unlink(temporary.c_str());
    return false;
}
