/*
 * Turns a net into .g text in stages: each transition label becomes a checked word, each place
 * then becomes a plain arc or gets a name, and the text is put together last. The signal map
 * collected from the labels supplies the declaration lines, while the set of taken words keeps
 * generated place names apart from transitions, signals and place labels. A refused label returns
 * before the output text is touched.
 */
#include "apply/NetText.h"

#include <map>
#include <set>
#include <vector>

#include "model/Labels.h"
#include "report/Format.h"
#include "report/ShownText.h"

namespace {

bool digitsOnly(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

// The word the .g reader turns back into this label, and its signal.
bool wordOf(const std::string& label, std::string& word, std::string& signal) {
    SignalType type;
    if (label.size() < 3 || label[1] != '.' || !signalTypeOfLetter(label[0], type)) return false;
    word = label.substr(2);
    // Once the type letter and dot are gone, "ack+/2" splits into the signal "ack" and the rest
    // "+/2"; dropping the sign leaves "/2", which is accepted as an instance number. "ack+2"
    // leaves "2" and is refused.
    size_t mark = word.find_first_of("+-/");
    signal = word.substr(0, mark);
    if (signal.empty() || signal.find_first_of("<>,{}#.") != std::string::npos) return false;
    std::string rest = mark == std::string::npos ? "" : word.substr(mark);
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) rest.erase(0, 1);
    else if (type != SignalDummy) return false;  // a signal edge needs its sign
    return rest.empty() || (rest[0] == '/' && digitsOnly(rest.substr(1)));
}

}  // namespace

bool netAsGText(const Net& net, const std::string& model, std::string& text, std::string& problem) {
    std::map<std::string, char> signals;
    std::vector<std::string> words(net.transitionCount());
    std::set<std::string> taken;
    for (uint32_t t = 0; t < net.transitionCount(); t++) {
        const std::string& label = net.transition(t)->label;
        std::string signal;
        int control = firstControlCharacter(label, false);
        if (control >= 0) {
            assignFormatted(problem, "transition %u has control character 0x%02x in its name: names are printable text",
                            t + 1, control);
            return false;
        }
        if (!wordOf(label, words[t], signal)) {
            assignFormatted(problem, "transition %s cannot be written in the .g format", shownText(label).c_str());
            return false;
        }
        // emplace keeps an existing entry, so known holds the type letter seen first for this
        // signal and a later label with another letter is caught below.
        auto known = signals.emplace(signal, label[0]);
        if (known.first->second != label[0]) {
            assignFormatted(problem, "signal %s has transitions of two types", shownText(signal).c_str());
            return false;
        }
        taken.insert(words[t]);
        taken.insert(signal);
    }

    // Place names: kept when the reader reads them back as the same place.
    std::vector<std::string> names(net.placeCount());
    // Places marked here get no line of their own: the producer's line names the consumer
    // directly, and only the marking uses the "<a,b>" name.
    std::vector<bool> asArc(net.placeCount(), false);
    for (uint32_t p = 0; p < net.placeCount(); p++) {
        const Place* place = net.place(p);
        const std::string& name = place->label;
        // The numbers of places and transitions start at 1, while the vectors here are indexed
        // from 0.
        if (place->preset.count == 1 && place->postset.count == 1 &&
            name == "<" + words[place->preset[0]->number - 1] + "," + words[place->postset[0]->number - 1] + ">") {
            asArc[p] = true;
            names[p] = name;
            continue;
        }
        size_t slash = name.rfind('/');
        // An instance suffix does not make a name a place name: "ack/2" has the base "ack", which
        // is refused when ack is a signal. "x/y" has no numeric suffix and is its own base.
        std::string base = slash != std::string::npos && digitsOnly(name.substr(slash + 1)) ? name.substr(0, slash) : name;
        bool readable = !name.empty() && name[0] != '.' && name.find_first_of("<>,{}# ") == std::string::npos &&
                        firstControlCharacter(name, false) < 0 &&
                        base.back() != '+' && base.back() != '-' && !signals.count(base) && !taken.count(name);
        if (readable) names[p] = name;
        // Reserved even when it was not kept, so no generated name repeats a label that came
        // through here. A second place with the same label finds it taken and is renamed.
        taken.insert(name);
    }
    uint32_t counter = 0;
    for (uint32_t p = 0; p < net.placeCount(); p++) {
        if (!names[p].empty()) continue;
        // The counter runs on from place to place. If p1 is a signal and p2 a kept place, the
        // first generated name is p3.
        do assignFormatted(names[p], "p%u", ++counter);
        while (taken.count(names[p]));
        taken.insert(names[p]);
    }

    text = "# Places, transitions, arcs and initial marking of the prefix file " + model + "\n.model " + model + "\n";
    const char* const Directive[] = {".inputs", ".outputs", ".internal", ".dummy"};
    const SignalType DirectiveType[] = {SignalInput, SignalOutput, SignalInternal, SignalDummy};
    for (int k = 0; k < 4; k++) {
        std::string line;
        for (const auto& s : signals)
            if (s.second == signalTypeLetter(DirectiveType[k])) line += " " + s.first;
        if (!line.empty()) text += Directive[k] + line + "\n";
    }
    text += ".graph\n";
    for (uint32_t t = 0; t < net.transitionCount(); t++) {
        const Transition* tr = net.transition(t);
        std::string line;
        // An arc place has exactly one consumer, so postset[0] is the whole target.
        for (const Place* p : tr->postset)
            line += " " + (asArc[p->number - 1] ? words[p->postset[0]->number - 1] : names[p->number - 1]);
        if (!line.empty()) text += words[t] + line + "\n";
    }
    for (uint32_t p = 0; p < net.placeCount(); p++) {
        // A place without consumers has no successors to list; its producers' lines have already
        // named it.
        if (asArc[p] || net.place(p)->postset.count == 0) continue;
        std::string line = names[p];
        for (const Transition* t : net.place(p)->postset) line += " " + words[t->number - 1];
        text += line + "\n";
    }
    std::string marking;
    for (uint32_t p = 0; p < net.placeCount(); p++)
        // An isolated place is in no line, so the reader would not know it.
        if (net.place(p)->initialTokens && net.place(p)->preset.count + net.place(p)->postset.count > 0)
            marking += " " + names[p];
    text += ".marking {" + marking + " }\n.end\n";
    return true;
}
