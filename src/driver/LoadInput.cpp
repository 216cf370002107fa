#include "driver/LoadInput.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "report/Messages.h"
#include "unfold/UnfoldFile.h"

namespace {

bool isStgPath(const char* path) {
    size_t length = std::strlen(path);
    return length >= 2 && !std::strcmp(path + length - 2, ".g");
}

// What "vexil-unfold path x.mci && vexil x.mci" reads, without the file.
Prefix* unfoldAndLoad(const char* path, bool quiet) {
    std::vector<unsigned char> image;
    {
        PrefixDescription description;
        UnfoldSummary summary;
        if (!unfoldGFile(path, description, summary)) return nullptr;
        image = encodePrefixFile(description);
        if (!quiet) std::fputs(summaryLine(summary).c_str(), stderr);
    }
    // The image is never empty, so fmemopen fails only for want of memory.
    FILE* in = fmemopen(image.data(), image.size(), "rb");
    if (!in) onMemoryExhausted();
    Prefix* prefix = loadPrefixStream(in, path);
    std::fclose(in);
    return prefix;
}

}  // namespace

Prefix* loadInput(const RunOptions& options) {
    if (isStgPath(options.path)) return unfoldAndLoad(options.path, options.quiet);
    return loadPrefix(options.path);
}
