/*
 * Turns the --delay names into a bit set over transition positions. Each distinct name is compared
 * with the label of every transition: a match may set the bit and draw a warning, and a name
 * without a match is an error. Such an error does not end the loop, so one run reports all unknown
 * names.
 */
#include "driver/DelaySelection.h"

#include <cassert>
#include <cstring>
#include <string>

#include "analysis/PrefixQueries.h"
#include "model/Labels.h"
#include "report/Messages.h"
#include "report/ShownText.h"

namespace {

// The labels a mistyped name may have meant: those with the same bare label
// ("O.c+" and "O.c+/2" for "c+"). At most a few.
std::string nearLabels(const Net& net, const char* name) {
    // Counting goes on past this limit so that the dots can be added: five matches are listed
    // plainly, seven give five labels and ", ...".
    const size_t Shown = 5;
    std::string near;
    size_t found = 0;
    std::string bare = bareLabel(name);
    for (uint32_t i = 0; i < net.transitionCount(); i++) {
        const char* label = net.transition(i)->name();
        if (bareLabel(label) != bare) continue;
        if (found++ < Shown) near += (near.empty() ? "" : ", ") + std::string(label);
    }
    if (found > Shown) near += ", ...";
    return near;
}

}  // namespace

bool selectDelayed(const Prefix& prefix, const std::vector<const char*>& names, bool signalsOnly,
                   BitSet& selected) {
    const Net& net = *prefix.net;
    selected.resize(net.transitionCount());
    selected.clearAll();
    if (names.empty()) {
        // Without names and without signalsOnly there is nothing to select by; runWithOptions
        // makes no call in that case.
        assert(signalsOnly);
        for (uint32_t i = 0; i < net.transitionCount(); i++)
            if (net.transition(i)->signal->type != SignalDummy) selected.set(i);
        return true;
    }
    BitSet dead;
    deadTransitions(prefix, dead);
    bool known = true;
    // Holds one transition at a time, since reachesInput takes a list.
    TransitionList single;
    for (size_t k = 0; k < names.size(); k++) {
        const char* name = names[k];
        bool repeated = false;
        // A name given twice is handled once, so its warning or error is not printed again.
        for (size_t j = 0; j < k; j++) repeated = repeated || !std::strcmp(names[j], name);
        if (repeated) continue;
        bool matched = false;
        for (uint32_t i = 0; i < net.transitionCount(); i++) {
            Transition* t = net.transition(i);
            // The scan does not stop at a match, so transitions sharing a label are all selected.
            if (std::strcmp(t->name(), name)) continue;
            matched = true;
            bool dummy = t->signal->type == SignalDummy;
            if (!signalsOnly || !dummy) selected.set(i);
            single.clear();
            single.append(t);
            // At most one warning per transition, for the first reason that holds: a dummy without
            // events is reported as such, even with --signals.
            if (dead.test(i))
                reportWarning("--delay %s: the transition has no event in the prefix and is never delayed", name);
            else if (t->signal->type == SignalInput)
                reportWarning("--delay %s: an input transition is never delayed", name);
            else if (reachesInput(single, net))
                reportWarning("--delay %s: the dummy transition reaches an input through dummies and is never delayed",
                              name);
            else if (signalsOnly && dummy)
                reportWarning("--delay %s: a dummy transition, and --signals lists none", name);
        }
        if (matched) continue;
        known = false;
        int control = firstControlCharacter(name, false);
        if (control >= 0) {  // no label has one, and the name is not shown
            reportError("--delay: control character 0x%02x in a name: names are printable text", control);
            continue;
        }
        std::string near = nearLabels(net, name), shown = shownText(name);
        if (near.empty()) reportError("--delay %s: no transition has this name", shown.c_str());
        else reportError("--delay %s: no transition has this name (did you mean %s?)", shown.c_str(), near.c_str());
    }
    return known;
}
