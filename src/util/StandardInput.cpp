/*
 * Records at startup whether descriptor 0 was closed, so that the later check can still report it
 * once /dev/null holds that number.
 */
#include "util/StandardInput.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool closedAtStart = false;

const char* const Closed = "the standard input is closed";

}  // namespace

void holdClosedStandardInput() {
    if (fcntl(0, F_GETFD) >= 0 || errno != EBADF) return;
    closedAtStart = true;
    // open takes the lowest free descriptor, normally 0, which then stays open.
    int fd = open("/dev/null", O_RDONLY);
    if (fd > 0) close(fd);  // 0 was free, so another number means it is taken now
}

bool standardInputReadable(std::string& reason) {
    struct stat info;
    // fstat would succeed on the /dev/null placeholder, so the flag is tested first.
    if (closedAtStart || fstat(0, &info) != 0) {
        reason = closedAtStart || errno == EBADF ? Closed : std::strerror(errno);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        reason = "it is a directory";
        return false;
    }
    return true;
}
