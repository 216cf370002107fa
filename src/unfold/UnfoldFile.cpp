#include "unfold/UnfoldFile.h"

#include <cstdio>

#include "report/Messages.h"
#include "unfold/GReader.h"
#include "unfold/PrefixImage.h"
#include "unfold/Unfolder.h"

bool unfoldGFile(const char* path, PrefixDescription& prefix, UnfoldSummary& summary, const UnfoldOptions& options) {
    (void)options;  // the event limit is not yet checked by the unfolder
    StgNet net;
    std::vector<Diagnostic> messages;
    readGFile(path, net, messages);
    for (const Diagnostic& m : messages) {
        if (m.error) reportError("%s", m.text.c_str());
        else reportWarning("%s", m.text.c_str());
    }
    if (ErrorLevel >= 2) return false;
    Unfolding unfolding;
    std::string problem;
    if (!unfold(net, unfolding, problem)) {
        reportError("%s: %s", path, problem.c_str());
        return false;
    }
    prefix = describePrefix(net, unfolding);
    summary.conditions = unfolding.conditions.size();
    summary.events = unfolding.events.size();
    summary.cutOffs = unfolding.cutOffCount;
    return true;
}

std::string summaryLine(const UnfoldSummary& summary) {
    char line[128];
    std::snprintf(line, sizeof line, "\nPrefix: %zu conditions, %zu events, %u cut-offs\n", summary.conditions,
                  summary.events, summary.cutOffs);
    return line;
}
