#include "apply/PrefixModel.h"

#include <cstdio>
#include <vector>

#include "model/PrefixReader.h"
#include "report/Messages.h"

// Goes through the file image, so the model is exactly the one the reader makes.
Prefix* prefixModelOf(const PrefixDescription& description) {
    std::vector<unsigned char> image = encodePrefixFile(description);
    FILE* in = fmemopen(image.data(), image.size(), "rb");
    if (!in) failFatal("cannot read the unfolded prefix");
    Prefix* prefix = new Prefix();
    readPrefixStream(*prefix, in, "the unfolded prefix");
    std::fclose(in);
    return prefix;
}
