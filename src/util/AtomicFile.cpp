#include "util/AtomicFile.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

bool writeFileAtomically(const char* path, const void* bytes, size_t size) {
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
