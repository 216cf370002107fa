#include "apply/GRewrite.h"

#include <algorithm>
#include <cassert>
#include <set>

#include "model/Labels.h"
#include "report/Format.h"

namespace {

struct TextLine {
    std::string body;     // without the line end
    std::string ending;   // "\n", "\r\n" or "" for a last line without one
    // Without a '#', find gives npos and substr returns the whole body.
    std::string code() const { return body.substr(0, body.find('#')); }
    std::string head() const {
        std::string c = code();
        size_t start = c.find_first_not_of(" \t\r");
        if (start == std::string::npos) return "";
        return c.substr(start, c.find_first_of(" \t\r", start) - start);
    }
};

// Joining each body and ending gives the text back exactly: "a\r\nb" becomes "a" with "\r\n", then
// "b" with "".
std::vector<TextLine> splitText(const std::string& text) {
    std::vector<TextLine> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        TextLine line;
        if (end == std::string::npos) {
            line.body = text.substr(start);
            start = text.size();
        } else {
            // The test end > start keeps an empty line from looking at the character before its
            // own start.
            size_t bodyEnd = end > start && text[end - 1] == '\r' ? end - 1 : end;
            line.body = text.substr(start, bodyEnd - start);
            line.ending = text.substr(bodyEnd, end + 1 - bodyEnd);
            start = end + 1;
        }
        lines.push_back(line);
    }
    return lines;
}

// Every word of the text outside comments, split also at the marking's and
// implicit places' punctuation: a new name must be none of them.
std::set<std::string> wordsOf(const std::vector<TextLine>& lines) {
    std::set<std::string> words;
    for (const TextLine& line : lines) {
        std::string c = line.code();
        size_t i = 0;
        while ((i = c.find_first_not_of(" \t\r{}<>,", i)) != std::string::npos) {
            size_t end = c.find_first_of(" \t\r{}<>,", i);
            words.insert(c.substr(i, end - i));
            if (end == std::string::npos) break;
            i = end;
        }
    }
    return words;
}

// The new places' names: cr1, cr2, ... skipping every word taken.
std::vector<std::string> freshNames(const std::set<std::string>& taken, size_t count) {
    std::vector<std::string> names;
    std::string name;
    for (uint32_t counter = 0; names.size() < count;) {
        assignFormatted(name, "cr%u", ++counter);
        if (!taken.count(name)) names.push_back(name);
    }
    return names;
}

// The line the new arcs go before: the first marking that follows .graph,
// else .end (lines.size() when there is none).
size_t insertionLine(const std::vector<TextLine>& lines, size_t& marking, size_t& end) {
    size_t graph = lines.size();
    marking = end = lines.size();
    for (size_t i = 0; i < lines.size(); i++) {
        std::string head = lines[i].head();
        if (head == ".end") {
            end = i;
            break;
        }
        if (head == ".graph" && graph == lines.size()) graph = i;
        if (head.compare(0, 8, ".marking") == 0 && marking == lines.size()) marking = i;
    }
    return marking < end && marking > graph && graph < lines.size() ? marking : end;
}

// The signal of a transition word: without its instance suffix and sign.
std::string signalOfWord(std::string word) {
    size_t slash = word.rfind('/');
    if (slash != std::string::npos && slash + 1 < word.size() &&
        word.find_first_not_of("0123456789", slash + 1) == std::string::npos)
        word.erase(slash);
    if (word.size() > 1 && (word.back() == '+' || word.back() == '-')) word.pop_back();
    return word;
}

// The net itself as .g text, for a net read from toggles, whose text has no
// word for each copy. Every transition comes first on a line of its own, so
// that the reader numbers them as here; implicit places left are "<a,b>" of
// one arc, the others are written by name.
std::string netText(const StgNet& net) {
    const char* const Directive[] = {".inputs", ".outputs", ".internal", ".dummy"};
    const SignalType Type[] = {SignalInput, SignalOutput, SignalInternal, SignalDummy};
    std::string out;
    for (int k = 0; k < 4; k++) {
        std::set<std::string> names;
        for (const std::string& label : net.transitions)
            if (label[0] == signalTypeLetter(Type[k])) names.insert(signalOfWord(label.substr(2)));
        if (names.empty()) continue;
        out += Directive[k];
        for (const std::string& n : names) out += " " + n;
        out += "\n";
    }
    out += ".graph\n";
    for (const std::string& label : net.transitions) out += label.substr(2) + "\n";
    std::vector<std::vector<uint32_t>> placePostset(net.places.size());
    for (uint32_t t = 0; t < net.preset.size(); t++)
        for (uint32_t p : net.preset[t]) placePostset[p].push_back(t);
    for (uint32_t p = 0; p < net.places.size(); p++) {
        if (net.places[p][0] == '<' || placePostset[p].empty()) continue;
        out += net.places[p];
        for (uint32_t t : placePostset[p]) out += " " + net.transitions[t].substr(2);
        out += "\n";
    }
    for (uint32_t t = 0; t < net.postset.size(); t++) {
        if (net.postset[t].empty()) continue;
        out += net.transitions[t].substr(2);
        for (uint32_t p : net.postset[t])
            out += " " + (net.places[p][0] == '<' ? net.transitions[placePostset[p][0]].substr(2) : net.places[p]);
        out += "\n";
    }
    out += ".marking {";
    for (uint32_t p : net.initialMarking)
        if (!placePostset[p].empty() || net.places[p][0] == '<') out += " " + net.places[p];
        else
            for (const auto& post : net.postset)
                if (std::find(post.begin(), post.end(), p) != post.end()) {
                    out += " " + net.places[p];  // in a transition's line only
                    break;
                }
    return out + " }\n.end\n";
}

}  // namespace

RewriteFrame rewriteFrame(const std::string& originalText, const StgNet& net) {
    std::vector<TextLine> lines = splitText(net.hasToggles ? netText(net) : originalText);
    RewriteFrame frame;
    frame.words = wordsOf(lines);
    size_t marking, end;
    size_t insertAt = insertionLine(lines, marking, end);
    // Places are numbered as first written, so those on arc lines before the
    // insertion are the first ones; a marking before it would name none new.
    std::vector<TextLine> arcLines;
    for (size_t i = 0; i < insertAt; i++)
        if (!lines[i].head().empty() && lines[i].head()[0] != '.') arcLines.push_back(lines[i]);
    const std::set<std::string> written = wordsOf(arcLines);
    while (frame.placesBefore < net.places.size() && net.places[frame.placesBefore][0] != '<' &&
           written.count(net.places[frame.placesBefore]))
        frame.placesBefore++;
    // A transition is written without its two-byte type prefix.
    while (frame.transitionsBefore < net.transitions.size() &&
           written.count(net.transitions[frame.transitionsBefore].substr(2)))
        frame.transitionsBefore++;
    return frame;
}

StgNet withPlaces(const StgNet& original, const RewriteFrame& frame, const std::vector<AppliedReduction>& reductions) {
    const uint32_t added = static_cast<uint32_t>(reductions.size()), at = frame.placesBefore;
    assert(at <= original.places.size());
    auto moved = [&](uint32_t p) { return p < at ? p : p + added; };  // keeps every list sorted
    // The transitions in the order the rewritten text first writes them.
    const uint32_t transitions = static_cast<uint32_t>(original.transitions.size());
    assert(frame.transitionsBefore <= transitions);
    std::vector<uint32_t> order, position(transitions, UINT32_MAX);
    auto write = [&](uint32_t t) {
        if (position[t] != UINT32_MAX) return;
        position[t] = static_cast<uint32_t>(order.size());
        order.push_back(t);
    };
    for (uint32_t t = 0; t < frame.transitionsBefore; t++) write(t);
    for (const AppliedReduction& r : reductions) {
        for (uint32_t s : r.set) write(s);
        write(r.delayed);
    }
    for (uint32_t t = 0; t < transitions; t++) write(t);
    StgNet net;
    net.places = original.places;
    std::vector<std::string> names = freshNames(frame.words, added);
    net.places.insert(net.places.begin() + at, names.begin(), names.end());
    net.preset.resize(transitions);
    net.postset.resize(transitions);
    for (uint32_t t : order) {
        net.transitions.push_back(original.transitions[t]);
        for (uint32_t p : original.preset[t]) net.preset[position[t]].push_back(moved(p));
        for (uint32_t p : original.postset[t]) net.postset[position[t]].push_back(moved(p));
    }
    for (uint32_t p : original.initialMarking) net.initialMarking.push_back(moved(p));
    for (uint32_t i = 0; i < added; i++) {
        const AppliedReduction& r = reductions[i];
        for (uint32_t s : r.set) net.postset[position[s]].push_back(at + i);
        net.preset[position[r.delayed]].push_back(at + i);
        if (r.tokens) net.initialMarking.push_back(at + i);
    }
    for (size_t t = 0; t < net.transitions.size(); t++)
        for (auto* list : {&net.preset[t], &net.postset[t]}) {
            std::sort(list->begin(), list->end());
            list->erase(std::unique(list->begin(), list->end()), list->end());
        }
    std::sort(net.initialMarking.begin(), net.initialMarking.end());
    return net;
}

std::string rewriteGText(const std::string& originalText, const StgNet& net,
                         const std::vector<AppliedReduction>& reductions, std::vector<std::string>& placeNames) {
    // A net read from toggles has no word for each copy in its text: its own text stands in.
    std::vector<TextLine> lines = splitText(net.hasToggles ? netText(net) : originalText);
    std::string eol = !lines.empty() && lines[0].ending == "\r\n" ? "\r\n" : "\n";
    placeNames = freshNames(wordsOf(lines), reductions.size());
    std::vector<std::string> markedNames;
    std::string added;
    for (size_t i = 0; i < reductions.size(); i++) {
        const AppliedReduction& r = reductions[i];
        const std::string& name = placeNames[i];
        if (r.tokens) markedNames.push_back(name);
        added += "# " + r.text + eol;
        // A transition is written in the .g without its two-byte type prefix.
        for (uint32_t s : r.set) added += net.transitions[s].substr(2) + " " + name + eol;
        added += name + " " + net.transitions[r.delayed].substr(2) + eol;
    }

    size_t marking, end;
    size_t insertAt = insertionLine(lines, marking, end);

    // The marked places join the marking's braces, on the line that closes them.
    std::string markingLine;
    if (!markedNames.empty()) {
        std::string names;
        for (const std::string& n : markedNames) names += " " + n;
        bool placed = false;
        for (size_t i = marking; i < end && !placed; i++) {
            size_t close = lines[i].code().find('}');
            if (close == std::string::npos) continue;
            size_t at = close;
            while (at > 0 && (lines[i].body[at - 1] == ' ' || lines[i].body[at - 1] == '\t')) at--;
            lines[i].body.insert(at, names + (at < close ? "" : " "));
            placed = true;
        }
        if (!placed) markingLine = ".marking {" + names + " }" + eol;
    }

    std::string out;
    for (size_t i = 0; i < lines.size(); i++) {
        if (i == insertAt) out += added + markingLine;
        out += lines[i].body + lines[i].ending;
        if (i + 1 == lines.size() && lines[i].ending.empty() && insertAt == lines.size()) out += eol;
    }
    if (insertAt == lines.size()) out += added + markingLine;
    return out;
}
