/*
 * Checks a reduced net against the original for safety, transitions that no longer occur, new
 * deadlocks and starvation. The reduced net is unfolded first, since its events show which
 * transitions occur and its prefix is the last resort for deadlocks. Deadlocks and starvation are
 * decided on explicit state graphs where possible, then on BDDs, and otherwise deadlocks alone by
 * a SAT query on the prefix. The original's states are explored once beforehand and only read by
 * the checks, so one exploration can serve several reduced nets. All findings gather in one
 * outcome, which is finally put into words.
 */
#include "apply/ReducedCheck.h"

#include <algorithm>
#include <cassert>
#include <new>
#include <unordered_map>

#include "apply/Effects.h"
#include "apply/StateQueries.h"
#include "apply/SymbolicCheck.h"
#include "encode/DeadlockChecker.h"
#include "model/PrefixReader.h"
#include "report/Format.h"
#include "util/Memory.h"

namespace {

std::unordered_map<std::string, uint32_t> indexByName(const std::vector<std::string>& names) {
    std::unordered_map<std::string, uint32_t> index;
    // If a name occurs twice, the later index wins.
    for (uint32_t i = 0; i < names.size(); i++) index[names[i]] = i;
    return index;
}

// Fires the events of the configuration in an order the prefix allows:
// repeatedly the first one whose preset is marked.
void linearise(const Prefix& prefix, const std::vector<bool>& inConfiguration, NewDeadlock& found) {
    std::vector<bool> marked(prefix.conditionCount(), false), fired(prefix.eventCount(), false);
    // A condition without a producer belongs to the initial marking of the prefix.
    for (uint32_t c = 0; c < prefix.conditionCount(); c++) marked[c] = !prefix.condition(c)->producer;
    // Passes repeat until one fires nothing, and each event fires at most once, so the loop ends.
    // If event 1 needs a condition made by event 2, the first pass skips 1 and fires 2, and the
    // second pass fires 1.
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
            // Sequence and marking hold indices from 0, one less than the numbers in the model.
            found.sequence.push_back(event->transition->number - 1);
            progress = true;
        }
    }
    // Every chosen event gets its turn only if the set is a configuration: it contains the causes
    // of its events, and no two of them consume the same condition.
    assert(fired == inConfiguration);
    for (uint32_t c = 0; c < prefix.conditionCount(); c++)
        if (marked[c]) found.marking.push_back(prefix.condition(c)->place->number - 1);
    std::sort(found.marking.begin(), found.marking.end());
}

}  // namespace

bool findNewDeadlock(const StgNet& original, const StgNet& reduced, const PrefixDescription& unfolding,
                     NewDeadlock& found) {
    // A copy goes into the model, because the caller keeps its unfolding.
    Prefix* prefix = buildPrefix(PrefixDescription(unfolding));
    bool result;
    {
        // The block ends the checker before the prefix it was built on is deleted.
        DeadlockChecker checker(*prefix, 1, CutOffs::Honour);
        CnfInstance& cnf = checker.cnf();
        ClauseGroup g = cnf.groupId(FormulaSlot);
        // The clauses added below join the checker's own in the same group, so a solution has to
        // satisfy both.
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
                // Places are matched by name, as their indices can differ between the two nets.
                // Places that exist only in the reduced net never enter a preset here, so a
                // transition held back by such a place alone still counts as enabled.
                auto match = reducedPlace.find(original.places[p]);
                assert(match != reducedPlace.end());
                preset.append(placeMarked[match->second]);
            }
            someEnabled.append(cnf.andOf(preset, g));
        }
        // This clause makes the deadlock a new one: a final marking in which the original is stuck
        // as well has no enabled transition and is ruled out.
        cnf.addClause(someEnabled, g);

        result = cnf.solve();
        if (result) {
            std::vector<bool> inConfiguration(prefix->eventCount(), false);
            // The sequence leaves out cut-off events, and the test comes first so that no value is
            // asked for them.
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

OriginalStates exploreOriginal(const StgNet& original, uint64_t maxStates) {
    OriginalStates o;
    o.maxStates = maxStates;
    const uint64_t left = memoryLeft();
    // An allocation that fails all the same ends the graph, not the run: no other thread allocates meanwhile.
    std::new_handler handler = std::set_new_handler(nullptr);
    try {
        // The graph may use a quarter of the memory left, so 8 GiB left allow it 2 GiB; UINT64_MAX
        // is passed on undivided.
        o.exploration = exploreNet(original, maxStates, o.states, left == UINT64_MAX ? left : left / 4, &o.memoryBound);
    } catch (const std::bad_alloc&) {
        o.exploration = Exploration::TooLarge;
        o.memoryBound = true;
    }
    // A completed exploration and a caught bad_alloc both come through here, so the previous
    // handler is back before anything else runs.
    std::set_new_handler(handler);
    const uint64_t reached = o.states.graph.parent.size();
    // The limit is lowered to what memory allowed, so later messages give a figure that was really
    // passed: 5000 states reached are reported as more than 4999. The size is read above because
    // the next line drops a partial graph.
    if (o.memoryBound) o.maxStates = reached > 1 ? reached - 1 : 1;
    if (o.exploration != Exploration::Complete) o.states = NetStates();  // keeps nothing of a partial graph
    return o;
}

namespace {

std::string tooLarge(uint64_t maxStates) {
    // The BDD check compares noStates with this text to see why the graphs gave up, so both places
    // must build it here from the same limit.
    return "the state graph has more than " + std::to_string(maxStates) + " states";
}

// Deadlocks and starvation on the state graphs; false when they are not available.
bool checkOnStates(const OriginalStates& o, const StgNet& original, const StgNet& reduced,
                   const std::vector<uint32_t>& delayed, CheckOutcome& outcome) {
    if (o.exploration == Exploration::TooLarge) outcome.noStates = tooLarge(o.maxStates);
    if (o.exploration == Exploration::Unsafe) outcome.noStates = "the original net is not safe";
    if (o.exploration != Exploration::Complete) return false;
    ReducedStates states;
    // The reduced net is explored on top of the original's states, under the same limit.
    Exploration e = exploreReduced(original, o.states, reduced, o.maxStates, states);
    assert(e != Exploration::Unsafe);  // the unfolder found the reduced net safe
    if (e != Exploration::Complete) {
        outcome.noStates = e == Exploration::TooLarge ? tooLarge(o.maxStates) : "a new place can hold two tokens";
        return false;
    }
    outcome.byStates = true;
    outcome.stateCount = states.graph.stateCount();
    uint32_t dead;
    outcome.deadlockFree = !firstNewDeadlock(o.states, states, dead);
    if (!outcome.deadlockFree) {
        outcome.deadlock.sequence = pathTo(states.graph, dead);
        // A state of the reduced net is a state of the original plus the marks of the added
        // places. Original places are translated by name into indices of the reduced net, while
        // addedPlaces already holds such indices; the sort then merges the two runs.
        std::unordered_map<std::string, uint32_t> place = indexByName(reduced.places);
        for (uint32_t p = 0; p < original.places.size(); p++)
            if (o.states.marked(states.original[dead], p))
                outcome.deadlock.marking.push_back(place.at(original.places[p]));
        for (uint32_t i = 0; i < states.addedPlaces.size(); i++)
            if (states.marked(dead, i)) outcome.deadlock.marking.push_back(states.addedPlaces[i]);
        std::sort(outcome.deadlock.marking.begin(), outcome.deadlock.marking.end());
    }
    // A transition that never occurs is reported as vanished, not as starved as well, so vanished
    // has to be filled before this runs.
    for (uint32_t t : delayed) {
        Starvation starved;
        if (std::find(outcome.vanished.begin(), outcome.vanished.end(), t) == outcome.vanished.end() &&
            findStarvation(o.states, states, t, starved))
            outcome.starved.push_back(starved);
    }
    return true;
}

// Deadlocks and starvation on BDDs, when the graphs are above the explicit
// limit and the run has BDDs; false with the reason when they do not decide.
bool checkOnBdds(const OriginalStates& o, const StgNet& reduced, const std::vector<uint32_t>& delayed,
                 CheckOutcome& outcome) {
    // Only a graph above the limit is worth a second try; other reasons, such as an unsafe
    // original, stand as they are.
    if (!o.bdds || outcome.noStates != tooLarge(o.maxStates)) return false;
    std::vector<uint32_t> starvable;
    for (uint32_t t : delayed)
        if (std::find(outcome.vanished.begin(), outcome.vanished.end(), t) == outcome.vanished.end())
            starvable.push_back(t);
    SymbolicVerdict verdict;
    Exploration e = o.bdds->check(reduced, starvable, verdict);
    if (e != Exploration::Complete) {
        // The reason is extended, not replaced: "the state graph has more than 1000 states and
        // needs more than 500 BDD nodes".
        if (e == Exploration::TooLarge)
            outcome.noStates += " and needs more than " + std::to_string(o.bdds->maxNodes()) + " BDD nodes";
        else if (o.bdds->originalUnsafe()) outcome.noStates = "the original net is not safe";
        else outcome.noStates = "a new place can hold two tokens";
        return false;
    }
    // noStates keeps its text from the explicit attempt, which does no harm because the
    // description reads it only when byStates is false.
    outcome.byStates = outcome.byBdds = true;
    outcome.bddStates = verdict.states;
    outcome.deadlockFree = verdict.deadlockFree;
    outcome.deadlock.sequence = verdict.deadlockSequence;
    outcome.deadlock.marking = verdict.deadlockMarking;
    outcome.starved = verdict.starved;
    return true;
}

void appendNames(std::string& text, const StgNet& net, const std::vector<uint32_t>& transitions) {
    for (uint32_t t : transitions) text += " " + net.transitions[t];
}

}  // namespace

CheckOutcome checkReducedNet(const StgNet& original, const OriginalStates& states, const StgNet& reduced,
                             const std::vector<uint32_t>& delayed, size_t maxEvents) {
    CheckOutcome outcome;
    PrefixDescription unfolding;
    if (!unfold(reduced, unfolding, outcome.unfoldProblem, maxEvents)) return outcome;
    // A net the unfolder refuses has already returned with its reason, so everything below can
    // rely on a finished unfolding.
    outcome.safe = true;
    std::vector<bool> occurs(reduced.transitions.size(), false);
    // Event labels are transition numbers from 1. A transition without any event in the prefix can
    // never fire.
    for (uint32_t label : unfolding.eventLabels) occurs[label - 1] = true;
    for (uint32_t t : delayed)
        if (!occurs[t]) outcome.vanished.push_back(t);
    // Each method runs only when the one before it could not decide. The last one settles
    // deadlocks alone and leaves byStates unset, which the description reports as starvation not
    // checked.
    if (!checkOnStates(states, original, reduced, delayed, outcome) && !checkOnBdds(states, reduced, delayed, outcome))
        outcome.deadlockFree = !findNewDeadlock(original, reduced, unfolding, outcome.deadlock);
    return outcome;
}

// Builds one line from the outcome, for example "safe, new deadlock after a b (marked: p1 p3), c
// occurs, never starved (state graph, 12 states)".
std::string describeOutcome(const StgNet& reduced, const std::vector<uint32_t>& delayed, const CheckOutcome& outcome) {
    std::string text;
    if (!outcome.safe) {
        text = outcome.unfoldProblem;  // "the net is not safe: ..." and the like
        if (!outcome.unsafeWitnessed) return text;
        text += " after";
        if (outcome.unsafeSequence.empty()) text += " the initial marking";
        appendNames(text, reduced, outcome.unsafeSequence);
        return text;
    }
    if (outcome.deadlockFree) {
        text = "safe, no new deadlock";
    } else {
        text = "safe, new deadlock after";
        if (outcome.deadlock.sequence.empty()) text += " the initial marking";
        appendNames(text, reduced, outcome.deadlock.sequence);
        text += " (marked:";
        for (uint32_t p : outcome.deadlock.marking) text += " " + reduced.places[p];
        text += ")";
    }
    for (uint32_t t : delayed) {
        bool vanished = std::find(outcome.vanished.begin(), outcome.vanished.end(), t) != outcome.vanished.end();
        text += ", " + reduced.transitions[t] + (vanished ? " never occurs" : " occurs");
    }
    for (const Starvation& s : outcome.starved) {
        text += ", " + reduced.transitions[s.transition] + " starves after";
        if (s.sequence.empty()) text += " the initial marking";
        appendNames(text, reduced, s.sequence);
        // An empty cycle means that every continuation ends in a deadlock. Otherwise the run
        // enters the cycle through the lead, if there is one: "x starves after a (then b, then c d
        // for ever)".
        if (s.cycle.empty()) {
            text += " (then only deadlocks)";
        } else {
            text += " (then";
            if (!s.lead.empty()) {
                appendNames(text, reduced, s.lead);
                text += ", then";
            }
            appendNames(text, reduced, s.cycle);
            text += " for ever)";
        }
    }
    // Returning here keeps "never starved" out of the text when starvation was not examined.
    if (!outcome.byStates) return text + ", starvation not checked (" + outcome.noStates + "; deadlocks on the prefix)";
    // A vanished transition was skipped by the starvation search, so its presence also withholds
    // this claim.
    if (outcome.starved.empty() && outcome.vanished.empty()) text += ", never starved";
    if (outcome.byBdds)
        return text + " (BDDs, " + countText(outcome.bddStates) + (outcome.bddStates == 1 ? " state)" : " states)");
    return text + " (state graph, " + std::to_string(outcome.stateCount) +
           (outcome.stateCount == 1 ? " state)" : " states)");
}
