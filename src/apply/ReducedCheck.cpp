#include "apply/ReducedCheck.h"

#include <algorithm>
#include <cassert>
#include <unordered_map>

#include "apply/PrefixModel.h"
#include "encode/DeadlockChecker.h"
#include "report/Format.h"
#include "unfold/PrefixImage.h"

namespace {

std::unordered_map<std::string, uint32_t> indexByName(const std::vector<std::string>& names) {
    std::unordered_map<std::string, uint32_t> index;
    for (uint32_t i = 0; i < names.size(); i++) index[names[i]] = i;
    return index;
}

// Fires the events of the configuration in an order the prefix allows:
// repeatedly the first one whose preset is marked.
void linearise(const Unfolding& prefix, const std::vector<bool>& inConfiguration, NewDeadlock& found) {
    std::vector<bool> marked(prefix.conditions.size(), false), fired(prefix.events.size(), false);
    for (uint32_t c = 0; c < prefix.conditions.size(); c++) marked[c] = prefix.conditions[c].producer == 0;
    for (bool progress = true; progress;) {
        progress = false;
        for (uint32_t e = 0; e < prefix.events.size(); e++) {
            if (!inConfiguration[e] || fired[e]) continue;
            bool enabled = true;
            for (uint32_t c : prefix.events[e].preset) enabled = enabled && marked[c];
            if (!enabled) continue;
            for (uint32_t c : prefix.events[e].preset) marked[c] = false;
            for (uint32_t c : prefix.events[e].postset) marked[c] = true;
            fired[e] = true;
            found.sequence.push_back(prefix.events[e].transition);
            progress = true;
        }
    }
    assert(fired == inConfiguration);
    for (uint32_t c = 0; c < prefix.conditions.size(); c++)
        if (marked[c]) found.marking.push_back(prefix.conditions[c].place);
    std::sort(found.marking.begin(), found.marking.end());
}

}  // namespace

bool findNewDeadlock(const StgNet& original, const StgNet& reduced, const Unfolding& unfolding, NewDeadlock& found) {
    Prefix* prefix = prefixModelOf(describePrefix(reduced, unfolding));
    bool result;
    {
        DeadlockChecker checker(*prefix, 1);
        CnfInstance& cnf = checker.cnf();
        ClauseGroup g = cnf.groupId(0);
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
            std::vector<bool> inConfiguration(unfolding.events.size(), false);
            for (uint32_t e = 0; e < prefix->eventCount(); e++)
                inConfiguration[e] = !prefix->event(e)->isCutOff() &&
                                     cnf.valueOf(checker.eventLiteral(prefix->event(e))) == 1;
            linearise(unfolding, inConfiguration, found);
        }
    }
    delete prefix->net;
    delete prefix;
    return result;
}

CheckOutcome checkReducedNet(const StgNet& original, const StgNet& reduced, const std::vector<uint32_t>& delayed) {
    CheckOutcome outcome;
    Unfolding unfolding;
    if (!unfold(reduced, unfolding, outcome.unfoldProblem)) return outcome;
    outcome.safe = true;
    outcome.deadlockFree = !findNewDeadlock(original, reduced, unfolding, outcome.deadlock);
    std::vector<bool> occurs(reduced.transitions.size(), false);
    for (const PrefixEvent& e : unfolding.events) occurs[e.transition] = true;
    for (uint32_t t : delayed)
        if (!occurs[t]) outcome.vanished.push_back(t);
    return outcome;
}

std::string describeOutcome(const StgNet& reduced, const std::vector<uint32_t>& delayed, const CheckOutcome& outcome) {
    if (!outcome.safe) return "not safe: " + outcome.unfoldProblem;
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
