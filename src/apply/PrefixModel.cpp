#include "apply/PrefixModel.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "model/PrefixReader.h"
#include "report/Messages.h"

// Goes through the file image, so the model is exactly the one the reader
// makes; a temporary file stands in until the reader takes a stream.
Prefix* prefixModelOf(const PrefixDescription& description) {
    const char* directory = std::getenv("TMPDIR");
    std::string path = std::string(directory && *directory ? directory : "/tmp") + "/vexil-apply.XXXXXX";
    int fd = mkstemp(&path[0]);
    if (fd < 0) failFatal("cannot create a temporary file in %s", directory ? directory : "/tmp");
    close(fd);
    if (!writePrefixFile(description, path.c_str())) {
        unlink(path.c_str());
        failFatal("cannot write %s", path.c_str());
    }
    Prefix* prefix = new Prefix();
    readPrefixFile(*prefix, path.c_str());
    unlink(path.c_str());
    return prefix;
}
