/*
 * Reads a .g file, which describes a net by arcs between signal transitions and places, into an
 * StgNet, collecting errors and warnings as Diagnostics. readGFile() fetches the bytes and hands
 * them to parseGText(), which runs one GParser over them. The parser goes over the lines first for
 * declarations and then for arcs and markings, numbering nodes as they first appear. Once the
 * lines are read, finish() settles the place numbers, adds value places for toggled signals, looks
 * up the marking by name and fills in the net. An error makes the result false, yet parsing goes
 * on past a bad line to find more.
 */
#include "unfold/GReader.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/Labels.h"
#include "report/Format.h"
#include "report/Messages.h"
#include "util/StandardInput.h"

namespace {


struct Line {
    uint32_t number;
    // Not empty once splitLines() has stored the line, and each word has at least one character;
    // code that reads words[0][0] relies on it.
    std::vector<std::string> words;
};

// A node while the file is read. Implicit places are numbered apart, since
// they come after every explicit place in the net.
struct NodeRef {
    enum Kind { Transition, Place } kind;
    // Position in transitionWords or explicitPlaces, by kind; for a toggle it is the rising copy,
    // and index + 1 is the falling one.
    uint32_t index;
};
// Implicit places are numbered from 0 while explicit ones are still being found, so the two ranges
// overlap and this top bit tells them apart until finalPlace() joins them.
const uint32_t ImplicitBit = 1u << 31;  // marks an implicit place in an arc list

bool isDirective(const Line& line) { return line.words[0][0] == '.'; }

// Directives read elsewhere or that do not change the net (layout, modes,
// capacities, initial signal values): accepted without a word.
bool isKnownDirective(const std::string& head) {
    static const char* const Known[] = {".model",    ".name",     ".inputs",  ".outputs", ".internal",
                                        ".dummy",    ".capacity", ".initial", ".mode",    ".coords"};
    for (const char* k : Known)
        if (head == k) return true;
    return false;
}

// The directive meant by one written with an 's' too many or too few
// (".internals", ".input"), or empty.
std::string nearDirective(const std::string& head) {
    std::string other = head.size() > 2 && head.back() == 's' ? head.substr(0, head.size() - 1) : head + "s";
    return isKnownDirective(other) || other == ".graph" || other == ".marking" || other == ".end" ? other : "";
}

// True when s has at least one character from `from` on and they are all digits. An empty rest is
// false, so "a/" has no instance suffix and "p1=" no token count.
bool allDigits(const std::string& s, size_t from) {
    if (from >= s.size()) return false;
    for (size_t i = from; i < s.size(); i++)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

std::vector<Line> splitLines(const std::string& text) {
    std::vector<Line> lines;
    std::istringstream in(text);
    std::string raw;
    for (uint32_t number = 1; std::getline(in, raw); number++) {
        size_t hash = raw.find('#');
        // Erased before the split into words, so a '#' starts a comment even in the middle of a
        // word: "a+#x" leaves "a+".
        if (hash != std::string::npos) raw.erase(hash);
        Line line{number, {}};
        std::istringstream words(raw);
        for (std::string w; words >> w;) line.words.push_back(w);
        if (!line.words.empty()) lines.push_back(line);
    }
    return lines;
}

// One parser serves one parse, as its tables start empty and are not reset. transitionWords,
// preset, postset, signalOf, edgeOf and net.transitions run in step, one entry per transition, and
// findNode() alone adds entries to them. Explicit and implicit places stay in two lists until
// finish().
class GParser {
public:
    GParser(const std::string& fileName, StgNet& net, std::vector<Diagnostic>& messages)
        : fileName(fileName), net(net), messages(messages) {}
    bool parse(const std::string& text);

private:
    const std::string& fileName;
    StgNet& net;
    std::vector<Diagnostic>& messages;
    bool failed = false;

    std::map<std::string, SignalType> signals;
    std::unordered_map<std::string, NodeRef> nodes;  // by the name written in the file
    std::vector<std::string> transitionWords;        // as written, for implicit place names
    std::vector<std::string> explicitPlaces;
    std::vector<std::string> implicitPlaces;
    std::unordered_map<std::string, uint32_t> implicitByName;
    std::vector<std::vector<uint32_t>> preset, postset;  // per transition, explicit or ImplicitBit|implicit
    // Per transition: its signal ("" for a dummy) and edge '+', '-', or '~' for
    // a toggle; a toggle is two transitions, the rising copy then the falling one.
    std::vector<std::string> signalOf;
    std::vector<char> edgeOf;
    std::map<std::string, bool> initialValue;  // from ".initial state a !b"
    std::vector<std::string> toggleSignals;    // in order of first toggle
    std::vector<uint32_t> valuePlace;          // per toggle signal: its place "x@0", then "x@1"
    static const uint32_t MaxInferenceStates = 1u << 16;
    // Neighbouring toggles are not taken for one, since findNode() adds each word once: with the
    // words x, x, y, y at 0 to 3, 1 and 3 are falling copies, while 2 differs from the word before
    // it.
    bool fallingCopy(size_t t) const {
        return edgeOf[t] == '~' && t > 0 && edgeOf[t - 1] == '~' && transitionWords[t - 1] == transitionWords[t];
    }
    struct MarkedPlace {
        std::string name;
        uint32_t line;
        bool marked;  // false for a count of 0
    };
    // Kept by name and looked up in finish(), because arcs after .marking may still bring in the
    // place.
    std::vector<MarkedPlace> markedPlaces;

    // The format attribute counts the implicit this as argument 1, hence 4 for the format string
    // and 5 for its first value.
    void report(bool isError, uint32_t line, const char* format, ...) __attribute__((format(printf, 4, 5)));
    // A message about the whole file, with nothing in front.
    void reportFile(bool isError, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void addMessage(bool isError, std::string& text, const char* format, va_list args);
    void checkCharacters(const Line& line);
    void declare(const Line& line);
    void readArcs(const Line& line);
    bool findNode(const std::string& word, uint32_t line, NodeRef& ref);
    void addArc(const NodeRef& from, const NodeRef& to);
    void readMarking(const std::string& content, uint32_t line);
    void markPlace(const std::string& name, bool counted, const std::string& tokens, uint32_t line);
    // Right only once explicitPlaces has stopped growing, which is after buildToggles() has added
    // the value places: with 5 explicit places, implicit place 2 becomes 7.
    uint32_t finalPlace(uint32_t code) const {
        return code & ImplicitBit ? static_cast<uint32_t>(explicitPlaces.size()) + (code & ~ImplicitBit) : code;
    }
    void finish();
    void buildToggles();
    bool inferValues(const std::vector<bool>& marked, std::map<std::string, int>& required, std::string& conflict);
};

void GParser::addMessage(bool isError, std::string& text, const char* format, va_list args) {
    Diagnostic d;
    d.error = isError;
    d.text.swap(text);
    appendFormattedV(d.text, format, args);
    messages.push_back(d);
    if (isError) failed = true;
}

void GParser::report(bool isError, uint32_t line, const char* format, ...) {
    std::string text;
    assignFormatted(text, "%s:%u: ", fileName.c_str(), line);
    va_list args;
    va_start(args, format);
    addMessage(isError, text, format, args);
    va_end(args);
}

void GParser::reportFile(bool isError, const char* format, ...) {
    std::string text;
    va_list args;
    va_start(args, format);
    addMessage(isError, text, format, args);
    va_end(args);
}

bool GParser::parse(const std::string& text) {
    if (text.empty()) {
        reportFile(true, "%s: the file is empty", fileName.c_str());
        return false;
    }
    std::vector<Line> lines = splitLines(text);
    for (const Line& line : lines) checkCharacters(line);
    // Declarations first, so that their place in the file does not matter.
    for (const Line& line : lines) {
        if (line.words[0] == ".end") break;
        // findNode() takes an undeclared plain word for a place, so every signal must be known
        // before the first arc is read.
        declare(line);
    }
    bool inGraph = false, sawMarking = false;
    std::string marking;  // the text of a .marking directive that spans lines
    uint32_t markingLine = 0;
    for (const Line& line : lines) {
        const std::string& head = line.words[0];
        // An open marking takes in whole lines, whatever they start with, until one brings a '}'.
        // markingLine is non-zero just while it is open, which works because line numbers start at
        // 1.
        if (markingLine) {
            for (const std::string& w : line.words) marking += " " + w;
            if (marking.find('}') != std::string::npos) {
                readMarking(marking, markingLine);
                markingLine = 0;
            }
            continue;
        }
        if (!isDirective(line)) {
            if (inGraph) readArcs(line);
            else report(true, line.number, "malformed line: arcs must follow .graph");
            continue;
        }
        if (head == ".end") break;
        if (head == ".graph") {
            inGraph = true;
        } else if (head.compare(0, 8, ".marking") == 0) {
            sawMarking = true;
            // The eight characters of ".marking" are cut off, so that a brace written right behind
            // it, as in ".marking{p1}", is still seen.
            marking = " " + head.substr(8);
            for (size_t i = 1; i < line.words.size(); i++) marking += " " + line.words[i];
            // Only a "{" with no "}" yet goes on to the next lines.
            bool opened = marking.find_first_not_of(' ') != std::string::npos &&
                          marking[marking.find_first_not_of(' ')] == '{';
            // Text that does not begin with '{' goes to readMarking() as well, which reports it;
            // waiting for a '}' would swallow the lines that follow.
            if (!opened || marking.find('}') != std::string::npos) readMarking(marking, line.number);
            else markingLine = line.number;
        } else if (!isKnownDirective(head)) {
            std::string near = nearDirective(head);
            report(false, line.number, "unknown directive %s ignored%s", head.c_str(),
                   near.empty() ? "" : (" (did you mean " + near + "?)").c_str());
        }
    }
    if (markingLine) report(true, markingLine, "malformed marking: no closing }");
    // Runs even after errors, so that unknown places in the marking are reported in the same run.
    finish();
    if (!inGraph && !failed) reportFile(true, "%s: no .graph section: not an STG", fileName.c_str());
    else if (!sawMarking && !failed)
        reportFile(false, "%s: no .marking: no place is marked and the prefix is empty", fileName.c_str());
    return !failed;
}

// A control character in a name would be written into the prefix file and
// cut the name there (a NUL) or garble every message that shows it.
void GParser::checkCharacters(const Line& line) {
    // unsigned char keeps bytes from 0x80 up, as in UTF-8 names, from turning negative where char
    // is signed and so counting as below 0x20.
    for (const std::string& word : line.words)
        for (unsigned char c : word)
            if (c < 0x20 || c == 0x7f) {
                report(true, line.number, "control character 0x%02x in a name: names are printable text", c);
                return;
            }
}

void GParser::declare(const Line& line) {
    const std::string& head = line.words[0];
    SignalType kind;
    if (head == ".inputs") kind = SignalInput;
    else if (head == ".outputs") kind = SignalOutput;
    else if (head == ".internal") kind = SignalInternal;
    else if (head == ".dummy") kind = SignalDummy;
    else {
        if (head == ".initial" && line.words.size() > 1 && line.words[1] == "state")
            for (size_t i = 2; i < line.words.size(); i++) {
                const std::string& w = line.words[i];
                // "!b" makes b start low and a plain "a" makes a start high; a later entry for the
                // same signal replaces the earlier one.
                if (w[0] == '!') initialValue[w.substr(1)] = false;
                else initialValue[w] = true;
            }
        return;
    }
    for (size_t i = 1; i < line.words.size(); i++) {
        const std::string& name = line.words[i];
        auto found = signals.find(name);
        if (found == signals.end()) signals[name] = kind;
        else if (found->second != kind)
            report(true, line.number, "%s is declared as %s and as %s", name.c_str(), signalTypeName(found->second),
                   signalTypeName(kind));
    }
}

void GParser::readArcs(const Line& line) {
    NodeRef from;
    if (!findNode(line.words[0], line.number, from)) return;
    for (size_t i = 1; i < line.words.size(); i++) {
        NodeRef to;
        if (!findNode(line.words[i], line.number, to)) continue;
        if (from.kind == NodeRef::Place && to.kind == NodeRef::Place)
            report(true, line.number, "malformed line: arc between the places %s and %s", line.words[0].c_str(),
                   line.words[i].c_str());
        else addArc(from, to);
    }
}

// A transition is "sig+", "sig-", a toggle "sig~" or "sig" (declared, not a
// dummy), or a dummy name, each with an optional instance suffix "/N"; any
// other word is an explicit place. A toggle is kept as two transitions, its
// rising and falling copies, named once every signed word is known.
bool GParser::findNode(const std::string& word, uint32_t line, NodeRef& ref) {
    // Looked up by the whole word, so "a+" and "a+/2" are separate transitions, and an accepted
    // word is classified and numbered only the first time. Rejected words are not stored, so each
    // occurrence is reported again.
    auto known = nodes.find(word);
    if (known != nodes.end()) {
        ref = known->second;
        return true;
    }
    // These characters build implicit place names and markings; a word that held one would make a
    // name like "<a,b>" ambiguous.
    if (word.find_first_of("<>,{}") != std::string::npos) {
        report(true, line, "malformed node name %s", word.c_str());
        return false;
    }
    size_t slash = word.rfind('/');
    // Only a '/' with nothing but digits behind it starts an instance suffix: "a+/2" has the base
    // "a+", while "a/b" is its own base.
    std::string base = slash != std::string::npos && allDigits(word, slash + 1) ? word.substr(0, slash) : word;
    // base is empty for a word such as "/2", where back() would be undefined.
    char last = base.empty() ? 0 : base.back();
    SignalType kind;
    char edge = 0;
    std::string signalName;
    // '~' is a sign only behind a declared name; otherwise the word goes on as a plain one and may
    // become a place. A final '+' or '-' is always a sign, so an undeclared signal there is an
    // error.
    bool toggle = last == '~' && signals.count(base.substr(0, base.size() - 1));
    if (last == '+' || last == '-' || toggle) {
        std::string signal = base.substr(0, base.size() - 1);
        auto found = signals.find(signal);
        if (signal.empty()) {
            report(true, line, "malformed node name %s", word.c_str());
            return false;
        }
        if (found == signals.end()) {
            report(true, line, "undeclared signal %s in %s", signal.c_str(), word.c_str());
            return false;
        }
        kind = found->second;
        // A signed dummy keeps edge 0 and an empty signal name, so it stays a single transition
        // and changes no signal value.
        if (kind == SignalDummy) report(false, line, "dummy %s is written with a sign: kept as d.%s", signal.c_str(), word.c_str());
        else edge = last, signalName = signal;
    } else {
        auto found = signals.find(base);
        if (found == signals.end()) {
            ref = {NodeRef::Place, static_cast<uint32_t>(explicitPlaces.size())};
            explicitPlaces.push_back(word);
            nodes[word] = ref;
            return true;
        }
        kind = found->second;
        if (kind != SignalDummy) edge = '~', signalName = base;
    }
    // The number of the first copy. A toggle's second copy gets the next number, which addArc(),
    // fallingCopy() and buildToggles() depend on.
    ref = {NodeRef::Transition, static_cast<uint32_t>(transitionWords.size())};
    for (int copy = 0; copy < (edge == '~' ? 2 : 1); copy++) {
        transitionWords.push_back(word);
        net.transitions.push_back(std::string(1, signalTypeLetter(kind)) + "." + word);
        preset.emplace_back();
        postset.emplace_back();
        signalOf.push_back(signalName);
        edgeOf.push_back(edge);
    }
    if (edge == '~' && std::find(toggleSignals.begin(), toggleSignals.end(), signalName) == toggleSignals.end())
        toggleSignals.push_back(signalName);
    nodes[word] = ref;
    return true;
}

// An arc that touches an explicit place is stored on its transition's side only. One between two
// transitions goes through an implicit place, entered in the postset of the first and the preset
// of the second. readArcs() has already turned away arcs between two places.
void GParser::addArc(const NodeRef& from, const NodeRef& to) {
    // Both copies of a toggle get the arc; the rising copy is the node's index.
    uint32_t fromCopies = from.kind == NodeRef::Transition && edgeOf[from.index] == '~' ? 2 : 1;
    uint32_t toCopies = to.kind == NodeRef::Transition && edgeOf[to.index] == '~' ? 2 : 1;
    if (from.kind == NodeRef::Place) {
        for (uint32_t c = 0; c < toCopies; c++) preset[to.index + c].push_back(from.index);
        return;
    }
    if (to.kind == NodeRef::Place) {
        for (uint32_t c = 0; c < fromCopies; c++) postset[from.index + c].push_back(to.index);
        return;
    }
    std::string name = "<" + transitionWords[from.index] + "," + transitionWords[to.index] + ">";
    auto found = implicitByName.find(name);
    uint32_t index;
    if (found != implicitByName.end()) {
        index = found->second;
    } else {
        index = static_cast<uint32_t>(implicitPlaces.size());
        implicitPlaces.push_back(name);
        implicitByName[name] = index;
    }
    // Both copies share one implicit place: for an arc from the toggle x to b+, the rising and the
    // falling x mark the same place, so b+ needs just one of them to have fired.
    for (uint32_t c = 0; c < fromCopies; c++) postset[from.index + c].push_back(ImplicitBit | index);
    for (uint32_t c = 0; c < toCopies; c++) preset[to.index + c].push_back(ImplicitBit | index);
}

// The content after ".marking": "{ p1 <a+,b-> ... }", spaces inside <...>
// allowed; a place may carry a token count, "p1=1" (spaces around '=' allowed).
void GParser::readMarking(const std::string& content, uint32_t line) {
    size_t open = content.find('{'), close = content.find('}');
    // With a '{' but no '}', close is npos, close + 1 wraps to 0 and the last search finds the '{'
    // itself, so that case is rejected here too.
    if (open == std::string::npos || close < open || content.find_first_not_of(' ') != open ||
        content.find_first_not_of(' ', close + 1) != std::string::npos) {
        report(true, line, "malformed marking: expected { places }");
        return;
    }
    size_t i = open + 1;
    while (i < close) {
        if (content[i] == ' ') {
            i++;
            continue;
        }
        std::string name;
        if (content[i] == '<') {
            size_t end = content.find('>', i);
            if (end == std::string::npos || end > close) {
                report(true, line, "malformed marking: no closing >");
                return;
            }
            // Blanks are dropped so that "< a+, b- >" gives "<a+,b->", the form under which
            // addArc() stores the place.
            for (size_t k = i; k <= end; k++)
                if (content[k] != ' ') name += content[k];
            i = end + 1;
        } else {
            // '<' ends a name too, so "p1<a+,b->" is read as two places. An entry that starts with
            // '=' gives an empty name, which markPlace() rejects.
            size_t end = content.find_first_of(" <=", i);
            if (end == std::string::npos || end > close) end = close;
            name = content.substr(i, end - i);
            i = end;
        }
        std::string tokens;
        size_t next = content.find_first_not_of(' ', i);
        bool counted = next < close && content[next] == '=';
        if (counted) {
            size_t from = content.find_first_not_of(' ', next + 1);
            if (from > close) from = close;
            size_t end = content.find_first_of(" <", from);
            if (end == std::string::npos || end > close) end = close;
            tokens = content.substr(from, end - from);
            i = end;
        }
        markPlace(name, counted, tokens, line);
    }
}

// counted: a count was written after '='; without one the place has one token.
void GParser::markPlace(const std::string& name, bool counted, const std::string& tokens, uint32_t line) {
    if (name.empty() || (counted && !allDigits(tokens, 0))) {
        report(true, line, "malformed marking: %s%s%s is not a place with a token count", name.c_str(),
               counted ? "=" : "", tokens.c_str());
        return;
    }
    // Leading zeros are skipped instead of the number being converted, so a long count cannot
    // overflow: "01" leaves "1" and is accepted, "10" stays "10" and is refused, and "0" leaves
    // nothing (npos), meaning no token.
    size_t digits = counted ? tokens.find_first_not_of('0') : std::string::npos;
    if (counted && digits != std::string::npos && tokens.compare(digits, std::string::npos, "1") != 0) {
        report(true, line, "place %s has %s tokens: the net is not safe", name.c_str(), tokens.c_str() + digits);
        return;
    }
    markedPlaces.push_back({name, line, !counted || digits != std::string::npos});
}

void GParser::finish() {
    // Must come first: the value places join explicitPlaces, which shifts the final number of
    // every implicit place.
    if (!toggleSignals.empty()) buildToggles();
    net.places = explicitPlaces;
    net.places.insert(net.places.end(), implicitPlaces.begin(), implicitPlaces.end());
    if (!toggleSignals.empty()) {
        // An implicit place of a toggle has several transitions on one side, so no arc
        // of a .g file stands for it: it gets a name that one can write as a place.
        for (size_t i = 0; i < implicitPlaces.size(); i++) {
            const std::string& name = implicitPlaces[i];
            // findNode() rejects words with a comma, so the first comma divides the two words. In
            // "<x,b+>" it is at 2 and the size is 6, so the second word has 6 - 2 - 2 = 2
            // characters.
            size_t comma = name.find(',');
            auto isToggle = [&](const std::string& w) { return edgeOf[nodes.at(w).index] == '~'; };
            if (!isToggle(name.substr(1, comma - 1)) && !isToggle(name.substr(comma + 1, name.size() - comma - 2)))
                continue;
            std::string fresh = "(" + name.substr(1, comma - 1) + ";" + name.substr(comma + 1, name.size() - comma - 2) + ")";
            while (nodes.count(fresh)) fresh += "'";
            // Only the name in the net changes; implicitByName keeps "<x,b+>", by which the
            // marking below finds the place.
            net.places[explicitPlaces.size() + i] = fresh;
        }
    }
    for (size_t t = 0; t < preset.size(); t++) {
        for (auto* list : {&preset[t], &postset[t]}) {
            for (uint32_t& p : *list) p = finalPlace(p);
            // Once sorted, equal places are neighbours and unique() drops the repeats, so an arc
            // written twice counts once.
            std::sort(list->begin(), list->end());
            list->erase(std::unique(list->begin(), list->end()), list->end());
        }
    }
    net.preset = preset;
    net.postset = postset;
    std::vector<bool> marked(net.places.size(), false);
    for (const MarkedPlace& entry : markedPlaces) {
        const std::string& name = entry.name;
        uint32_t place;
        if (name[0] == '<') {
            auto found = implicitByName.find(name);
            if (found == implicitByName.end()) {
                report(true, entry.line, "unknown place %s in the marking", name.c_str());
                continue;
            }
            place = finalPlace(ImplicitBit | found->second);
        } else {
            auto found = nodes.find(name);
            if (found == nodes.end() || found->second.kind != NodeRef::Place) {
                report(true, entry.line, "unknown place %s in the marking", name.c_str());
                continue;
            }
            place = found->second.index;
        }
        // Tested after the lookup, so "p9=0" is still an error when p9 is unknown; a zero count
        // neither marks the place nor clashes with another entry.
        if (!entry.marked) continue;
        if (marked[place]) report(true, entry.line, "place %s is marked twice: the net is not safe", name.c_str());
        marked[place] = true;
    }
    if (!toggleSignals.empty() && !failed) {
        // Filled only for signals with a signed transition that the exploration found enabled; it
        // stays empty when inferValues() gives up or meets a conflict.
        std::map<std::string, int> required;
        std::string conflict;
        bool explored = inferValues(marked, required, conflict);
        if (!conflict.empty()) {
            reportFile(true, "%s: signal %s has toggles, but no initial value of %s fits every transition of it",
                       fileName.c_str(), conflict.c_str(), conflict.c_str());
        }
        for (size_t k = 0; k < toggleSignals.size() && conflict.empty(); k++) {
            const std::string& x = toggleSignals[k];
            auto given = initialValue.find(x);
            auto needed = required.find(x);
            int value = 0;  // a signal of toggles only fits either value: low by default
            if (given != initialValue.end()) {
                value = given->second;
                if (needed != required.end() && needed->second != value)
                    reportFile(true, "%s: the initial value %d of signal %s given by .initial state does not fit its "
                               "transitions, which need %d", fileName.c_str(), value, x.c_str(), needed->second);
            } else if (needed != required.end()) {
                value = needed->second;
            } else if (!explored) {
                // An exploration cut short proves nothing, so here a missing entry cannot be read
                // as "either value fits".
                reportFile(true, "%s: the initial value of signal %s cannot be inferred within %u states: give it "
                           "with .initial state", fileName.c_str(), x.c_str(), MaxInferenceStates);
            }
            // "x@1" is stored right after "x@0", so adding the value picks the place: with the
            // pair at 5 and 6, value 1 marks 6. Just one of the two gets a token.
            marked[valuePlace[k] + value] = true;
        }
    }
    for (uint32_t p = 0; p < marked.size(); p++)
        if (marked[p]) net.initialMarking.push_back(p);
}

// Names the copies of every toggle and adds the value places of its signal,
// "x@0" and "x@1", which every transition of the signal moves a token between.
void GParser::buildToggles() {
    std::set<std::string> taken;
    for (size_t t = 0; t < transitionWords.size(); t++)
        if (edgeOf[t] != '~') taken.insert(transitionWords[t]);
    for (size_t t = 0; t < transitionWords.size(); t++) {
        if (edgeOf[t] != '~' || fallingCopy(t)) continue;
        const std::string& word = transitionWords[t];
        const std::string& x = signalOf[t];
        // "x~/2" and "x/2" both leave "/2", and a plain "x" leaves nothing. For "x" the index
        // equals the length, where a const std::string gives a NUL.
        std::string suffix = word.substr(word[x.size()] == '~' ? x.size() + 1 : x.size());
        std::string rise = x + "+" + suffix, fall = x + "-" + suffix;
        // With both "x~/2" and "x/2" in a file, the first one read gets "x+/2" and "x-/2"; the
        // other finds them taken and gets "x+/1" and "x-/1" if those are free.
        if (taken.count(rise) || taken.count(fall)) {
            std::string clash = taken.count(rise) ? rise : fall;
            for (uint32_t k = 1;; k++) {
                rise = x + "+/" + std::to_string(k);
                fall = x + "-/" + std::to_string(k);
                if (!taken.count(rise) && !taken.count(fall)) break;
            }
            reportFile(false, "%s: toggle %s is read as %s and %s, since %s is another transition", fileName.c_str(),
                       word.c_str(), rise.c_str(), fall.c_str(), clash.c_str());
        }
        taken.insert(rise);
        taken.insert(fall);
        char type = net.transitions[t][0];
        net.transitions[t] = std::string(1, type) + "." + rise;
        net.transitions[t + 1] = std::string(1, type) + "." + fall;
    }
    for (const std::string& x : toggleSignals) {
        valuePlace.push_back(static_cast<uint32_t>(explicitPlaces.size()));
        for (const char* value : {"@0", "@1"}) {
            std::string name = x + value;
            while (nodes.count(name)) name += "'";
            explicitPlaces.push_back(name);
        }
        uint32_t low = valuePlace.back(), high = low + 1;
        // Signed transitions of x take part as well as toggles. A rise needs the token in the low
        // place and moves it to the high one, so x cannot rise twice without a fall between.
        for (size_t t = 0; t < transitionWords.size(); t++) {
            if (signalOf[t] != x) continue;
            bool rising = edgeOf[t] == '+' || (edgeOf[t] == '~' && !fallingCopy(t));
            preset[t].push_back(rising ? low : high);
            postset[t].push_back(rising ? high : low);
        }
    }
    net.hasToggles = true;
}

// Explores the net without its value places, keeping per toggle signal the
// parity of its changes so far; a signed edge then fixes the signal's initial
// value. Returns false when the states exceed the bound; conflict names a
// signal whose edges need both values.
bool GParser::inferValues(const std::vector<bool>& marked, std::map<std::string, int>& required,
                         std::string& conflict) {
    std::vector<int> signalIndex(signalOf.size(), -1);
    bool anySigned = false;
    for (size_t t = 0; t < signalOf.size(); t++) {
        auto at = std::find(toggleSignals.begin(), toggleSignals.end(), signalOf[t]);
        if (at != toggleSignals.end()) signalIndex[t] = static_cast<int>(at - toggleSignals.begin());
        if (signalIndex[t] >= 0 && edgeOf[t] != '~') anySigned = true;
    }
    // Without a signed edge nothing fixes a value, and finish() may use its default of 0 without
    // exploring.
    if (!anySigned) return true;
    size_t places = net.places.size(), signalCount = toggleSignals.size();
    std::vector<bool> isValue(places, false);
    for (uint32_t p : valuePlace) isValue[p] = isValue[p + 1] = true;
    // A state: the marking of the other places, then one parity bit per toggle signal.
    std::vector<bool> start(places + signalCount, false);
    for (size_t p = 0; p < places; p++) start[p] = marked[p] && !isValue[p];
    std::set<std::vector<bool>> seen;
    std::vector<const std::vector<bool>*> queue{&*seen.insert(start).first};  // set nodes stay put
    std::vector<int> value(signalCount, -1);
    for (size_t next = 0; next < queue.size(); next++) {
        // Tested before a state is expanded, so seen can pass the bound by the successors of one
        // state. The values found so far are dropped.
        if (seen.size() > MaxInferenceStates) return false;
        const std::vector<bool>& state = *queue[next];
        for (size_t t = 0; t < net.preset.size(); t++) {
            if (fallingCopy(t)) continue;  // the rising copy stands for both
            bool enabled = true;
            // Value places count as marked, which makes both copies of a toggle enabled together.
            for (uint32_t p : net.preset[t]) enabled = enabled && (isValue[p] || state[p]);
            if (!enabled) continue;
            std::vector<bool> after = state;
            for (uint32_t p : net.preset[t]) after[p] = false;
            for (uint32_t p : net.postset[t])
                if (!isValue[p]) after[p] = true;
            int k = signalIndex[t];
            if (k >= 0) {
                if (edgeOf[t] != '~') {
                    // Parity 1 means an odd number of changes so far. A rising edge needs the
                    // signal low now, so its initial value equals the parity; a falling edge needs
                    // the opposite. For '-' after one change, 1 ^ 1 = 0: the signal began low.
                    int need = (edgeOf[t] == '-') ^ static_cast<int>(state[places + k]);
                    if (value[k] >= 0 && value[k] != need) {
                        conflict = toggleSignals[k];
                        return true;
                    }
                    value[k] = need;
                }
                after[places + k] = !after[places + k];
            }
            auto added = seen.insert(after);
            if (added.second) queue.push_back(&*added.first);
        }
    }
    for (size_t k = 0; k < signalCount; k++)
        if (value[k] >= 0) required[toggleSignals[k]] = value[k];
    return true;
}

}  // namespace

bool parseGText(const std::string& text, const std::string& fileName, StgNet& net,
                std::vector<Diagnostic>& messages) {
    // Earlier content of net is dropped, and after a failure net may be partly filled; messages is
    // only appended to.
    net = StgNet();
    GParser parser(fileName, net, messages);
    return parser.parse(text);
}

namespace {

bool fileError(std::vector<Diagnostic>& messages, const std::string& text) {
    Diagnostic d;
    d.error = true;
    d.text = text;
    messages.push_back(d);
    return false;
}

}  // namespace

bool readGFile(const std::string& path, StgNet& net, std::vector<Diagnostic>& messages) {
    std::string reason;
    if (path == "-" && !standardInputReadable(reason)) return fileError(messages, "cannot read -: " + reason);
    // dup() gives a descriptor of its own, so that the close() below leaves standard input open.
    int fd = path == "-" ? dup(0) : open(path.c_str(), O_RDONLY);
    if (fd < 0) return fileError(messages, "cannot open " + path + " for input");
    struct stat info;
    // Opening a directory for reading succeeds, so it is caught here to get a plain message. If
    // fstat() itself fails, the read below decides.
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        close(fd);
        return fileError(messages, "cannot read " + path + ": it is a directory");
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        // A signal that arrives before any byte was read is no failure; the read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first, as close() may overwrite errno.
            int error = errno;
            close(fd);
            return fileError(messages, "cannot read " + path + ": " + std::strerror(error));
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return parseGText(text, path, net, messages);
}

void reportDiagnostics(const std::vector<Diagnostic>& messages) {
    for (const Diagnostic& m : messages) {
        // The text goes through "%s" because it contains names and paths, in which a '%' would be
        // taken for a conversion.
        if (m.error) reportError("%s", m.text.c_str());
        else reportWarning("%s", m.text.c_str());
    }
}
