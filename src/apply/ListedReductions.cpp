/*
 * Unfolds a net, searches its prefix for reductions and renders each one found as a line of text,
 * list by list; when the unfolding fails, lines stays empty.
 */
#include "apply/ListedReductions.h"

#include <utility>

#include "model/Labels.h"
#include "model/PrefixReader.h"
#include "reduce/FindReductions.h"
#include "reduce/Reduction.h"
#include "report/Messages.h"
#include "unfold/Unfolder.h"

bool listedReductions(const StgNet& net, unsigned jobs, std::vector<std::string>& lines, std::string& problem,
                      size_t maxEvents) {
    lines.clear();
    PrefixDescription description;
    if (!unfold(net, description, problem, maxEvents)) return false;
    Prefix* prefix = buildPrefix(std::move(description));
    muteWarnings();
    interpretLabels(*prefix);
    unmuteWarnings();
    ReductionLists reductions;
    ReductionSettings settings;
    settings.jobs = jobs;
    findValidReductions(*prefix, reductions, settings);
    std::string line;
    for (const ReductionList* list : reductions)
        for (uint32_t k = 0; k < list->count(); k++) {
            line.clear();
            appendText(line, *prefix->net, *list, k);
            lines.push_back(line);
        }
    // The rendered lines own their text, so the model can go now: the lists first, then the net
    // while the prefix still holds the pointer to it.
    reductions.clearOwned();
    delete prefix->net;
    delete prefix;
    return true;
}
