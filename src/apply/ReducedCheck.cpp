#include "apply/ReducedCheck.h"

#include <algorithm>
#include <cassert>
#include <unordered_map>

#include "apply/PrefixModel.h"
#include "encode/DeadlockChecker.h"
#include "report/Format.h"

namespace {

std::unordered_map<std::string, uint32_t> indexByName(const std::vector<std::string>& names) {
    std::unordered_map<std::string, uint32_t> index;
    for (uint32_t i = 0; i < names.size(); i++) index[names[i]] = i;
    return index;
}

// Fires the events of the configuration in an order the prefix allows:
// repeatedly the first one whose preset is marked.
void linearise(const Prefix& prefix, const std::vector<bool>& inConfiguration, NewDeadlock& found) {
    std::vector<bool> marked(prefix.conditionCount(), false), fired(prefix.eventCount(), false);
    for (uint32_t c = 0; c < prefix.conditionCount(); c++) marked[c] = !prefix.condition(c)->producer;
    for (bool progress = true; progress;) {
        progress = false;
        for (uint32_t e = 0; e < prefix.eventCount(); e++) {
            if (!inConfiguration[e] || fired[e]) continue;
            const Event* event = prefix.event(e);
            bool enabled = true;
            for (const Condition* c : event->preset) enabled = enabled && marked[c->number - 1];
            if (!enabled) continue;
            for (const Condition* c : event->preset) marked[c->number - 1] = false;
            for (const Condition* c : event->postset) marked[c->number - 1] = true;
            fired[e] = true;
            found.sequence.push_back(event->transition->number - 1);
            progress = true;
        }
    }
    assert(fired == inConfiguration);
    for (uint32_t c = 0; c < prefix.conditionCount(); c++)
        if (marked[c]) found.marking.push_back(prefix.condition(c)->place->number - 1);
    std::sort(found.marking.begin(), found.marking.end());
}

}  // namespace

bool findNewDeadlock(const StgNet& original, const StgNet& reduced, const PrefixDescription& unfolding,
                     NewDeadlock& found) {
    Prefix* prefix = prefixModelOf(unfolding);
    bool result;
    {
        DeadlockChecker checker(*prefix, 1);
        CnfInstance& cnf = checker.cnf();
        ClauseGroup g = cnf.groupId(FormulaSlot);
        checker.build(g);

        // Per place of the reduced net: some condition of it is in the final marking.
        std::vector<LiteralList> conditionsOf(reduced.places.size());
        for (uint32_t i = 0; i < prefix->conditionCount(); i++) {
            const Condition* c = prefix->condition(i);
            conditionsOf[c->place->number - 1].append(checker.markedLiteral(c, g));
        }
        std::vector<Literal> placeMarked(reduced.places.size());
        for (uint32_t p = 0; p < reduced.places.size(); p++) placeMarked[p] = cnf.orOf(conditionsOf[p], g);

        // Some transition of the original is enabled by the original places alone.
        std::unordered_map<std::string, uint32_t> reducedPlace = indexByName(reduced.places);
        LiteralList someEnabled;
        for (uint32_t t = 0; t < original.transitions.size(); t++) {
            LiteralList preset;
            for (uint32_t p : original.preset[t]) {
                auto match = reducedPlace.find(original.places[p]);
                assert(match != reducedPlace.end());
                preset.append(placeMarked[match->second]);
            }
            someEnabled.append(cnf.andOf(preset, g));
        }
        cnf.addClause(someEnabled, g);

        result = cnf.solve();
        if (result) {
            std::vector<bool> inConfiguration(prefix->eventCount(), false);
            for (uint32_t e = 0; e < prefix->eventCount(); e++)
                inConfiguration[e] = !prefix->event(e)->isCutOff() &&
                                     cnf.valueOf(checker.eventLiteral(prefix->event(e))) == 1;
            linearise(*prefix, inConfiguration, found);
        }
    }
    delete prefix->net;
    delete prefix;
    return result;
}

CheckOutcome checkReducedNet(const StgNet& original, const StgNet& reduced, const std::vector<uint32_t>& delayed,
                             size_t maxEvents) {
    CheckOutcome outcome;
    PrefixDescription unfolding;
    if (!unfold(reduced, unfolding, outcome.unfoldProblem, maxEvents)) return outcome;
    outcome.safe = true;
    outcome.deadlockFree = !findNewDeadlock(original, reduced, unfolding, outcome.deadlock);
    std::vector<bool> occurs(reduced.transitions.size(), false);
    for (uint32_t label : unfolding.eventLabels) occurs[label - 1] = true;
    for (uint32_t t : delayed)
        if (!occurs[t]) outcome.vanished.push_back(t);
    return outcome;
}

std::string describeOutcome(const StgNet& reduced, const std::vector<uint32_t>& delayed, const CheckOutcome& outcome) {
    if (!outcome.safe) return outcome.unfoldProblem;  // "the net is not safe: ..." and the like
    std::string text;
    if (outcome.deadlockFree) {
        text = "safe, no new deadlock";
    } else {
        text = "safe, new deadlock after";
        if (outcome.deadlock.sequence.empty()) text += " the initial marking";
        for (uint32_t t : outcome.deadlock.sequence) text += " " + reduced.transitions[t];
        text += " (marked:";
        for (uint32_t p : outcome.deadlock.marking) text += " " + reduced.places[p];
        text += ")";
    }
    for (uint32_t t : delayed) {
        bool vanished = false;
        for (uint32_t v : outcome.vanished) vanished = vanished || v == t;
        text += ", " + reduced.transitions[t] + (vanished ? " never occurs" : " occurs");
    }
    return text;
}
