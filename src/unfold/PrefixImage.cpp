/*
 * Copies an unfolding into the prefix file's record form, adding 1 to the place, transition and
 * event indices it takes from the unfolding, while producers and correspondents are passed on as
 * they stand.
 */
#include "unfold/PrefixImage.h"

PrefixDescription describePrefix(const StgNet& net, const Unfolding& prefix) {
    PrefixDescription d;
    for (const PrefixEvent& e : prefix.events) d.eventLabels.push_back(e.transition + 1);
    for (const PrefixCondition& c : prefix.conditions) {
        PrefixDescription::ConditionRecord r;
        r.place = c.place + 1;
        r.producer = c.producer;
        for (uint32_t e : c.consumers) r.consumers.push_back(e + 1);
        d.conditions.push_back(r);
    }
    for (uint32_t e = 0; e < prefix.events.size(); e++)
        if (prefix.events[e].cutOff) d.cutOffs.emplace_back(e + 1, prefix.events[e].correspondent);
    d.places = net.places;
    d.transitions = net.transitions;
    return d;
}
