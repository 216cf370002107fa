#include "driver/LoadInput.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "report/ErrorStream.h"
#include "report/Messages.h"
#include "unfold/UnfoldFile.h"

namespace {

bool isStgPath(const char* path) {
    size_t length = std::strlen(path);
    return length >= 2 && !std::strcmp(path + length - 2, ".g");
}

// What "vexil-unfold path x.mci && vexil x.mci" reads, without the file; on
// a terminal the events so far show until the summary line.
Prefix* unfoldAndLoad(const RunOptions& run) {
    const char* path = run.path;
    std::vector<unsigned char> image;
    {
        PrefixDescription description;
        UnfoldSummary summary;
        UnfoldOptions options;
        options.showProgress = run.progress;
        options.maxEvents = run.maxEvents;
        if (!unfoldGFile(path, description, summary, options)) return nullptr;
        image = encodePrefixFile(description);
        if (!run.quiet) writeErrorStream(summaryLine(summary));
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
    if (options.stg || isStgPath(options.path)) return unfoldAndLoad(options);
    if (!std::strcmp(options.path, "-")) return loadPrefixStream(stdin, options.path);
    return loadPrefix(options.path);
}
