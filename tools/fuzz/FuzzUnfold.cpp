// Fuzz target: the .g reader of vexil-unfold. A net it accepts must be well
// formed; a small one is also unfolded, the prefix file written for it must
// load in vexil's reader without a fatal error, and the model built from the
// unfolding directly must be the one read.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "unfold/GReader.h"
#include "ModelChecks.h"
#include "unfold/Unfolder.h"
#include "report/Messages.h"
#include "model/Labels.h"
#include "model/Prefix.h"
#include "model/PrefixReader.h"

namespace {

// Unfolding is exponential in general: only nets this small are unfolded.
const size_t UnfoldPlaces = 10, UnfoldTransitions = 12;

bool sortedUniqueBelow(const std::vector<uint32_t>& list, size_t bound) {
    for (size_t i = 0; i < list.size(); i++)
        if (list[i] >= bound || (i > 0 && list[i - 1] >= list[i])) return false;
    return true;
}

void checkNet(const StgNet& net) {
    size_t t = net.transitions.size(), p = net.places.size();
    require(net.preset.size() == t && net.postset.size() == t, "one preset and one postset per transition");
    for (size_t i = 0; i < t; i++) {
        require(sortedUniqueBelow(net.preset[i], p) && sortedUniqueBelow(net.postset[i], p), "arc lists");
        const std::string& label = net.transitions[i];
        require(label.size() >= 3 && label[1] == '.', "transition label has a type prefix");
    }
    require(sortedUniqueBelow(net.initialMarking, p), "initial marking");
}

void unfoldAndLoad(const StgNet& net) {
    PrefixDescription unfolding;
    std::string problem;
    if (!unfold(net, unfolding, problem)) return;
    // Built first, with the labels read as load reads them; the load then
    // starts from the same error level.
    int levelBefore = ErrorLevel;
    Prefix* built = buildPrefix(PrefixDescription(unfolding));
    if (ErrorLevel < 2) interpretLabels(*built);
    ErrorLevel = levelBefore;
    const char* path = writeFuzzInput(nullptr, 0);
    require(writePrefixFile(unfolding, path), "prefix file written");
    Prefix prefix;
    try {
        prefix.load(path);
    } catch (const FatalExit&) {
        require(false, "vexil reads every prefix the unfolder writes");
    }
    checkLoadedPrefix(prefix);
    requireSameModel(*built, prefix);
    delete built->net;
    delete built;
    delete prefix.net;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    prepareFuzzRun();
    std::string text(reinterpret_cast<const char*>(data), size);
    StgNet net;
    std::vector<Diagnostic> messages;
    bool accepted = parseGText(text, "fuzz.g", net, messages);
    bool errorReported = false;
    for (const Diagnostic& m : messages) errorReported |= m.error;
    require(accepted != errorReported, "accepted exactly when no error is reported");
    if (accepted) {
        checkNet(net);
        if (net.places.size() <= UnfoldPlaces && net.transitions.size() <= UnfoldTransitions) unfoldAndLoad(net);
    }
    ErrorLevel = 0;
    return 0;
}
