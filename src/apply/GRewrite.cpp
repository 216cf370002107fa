/*
 * Adds one place per reduction to a .g text by editing lines, so that comments and spacing are
 * kept. The text is split into lines, names are chosen against its words, and the new arcs are
 * collected in one block. A scan of the line heads finds where the block goes, and marked places
 * are written into the marking's braces. The block itself goes in only when the lines are joined
 * at the end, so the line indexes found by the scan stay valid.
 */
#include "apply/GRewrite.h"

#include <set>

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

}  // namespace

std::string rewriteGText(const std::string& text, const StgNet& net, const std::vector<AppliedReduction>& reductions,
                         std::vector<std::string>& placeNames) {
    std::vector<TextLine> lines = splitText(text);
    std::string eol = !lines.empty() && lines[0].ending == "\r\n" ? "\r\n" : "\n";
    std::set<std::string> taken = wordsOf(lines);
    placeNames.clear();
    std::vector<std::string> markedNames;
    uint32_t counter = 0;
    std::string added;
    // The counter runs on across the reductions: if cr1 is already a word of the text, the first
    // new place is cr2.
    for (const AppliedReduction& r : reductions) {
        std::string name;
        do assignFormatted(name, "cr%u", ++counter);
        while (taken.count(name));
        taken.insert(name);
        placeNames.push_back(name);
        if (r.tokens) markedNames.push_back(name);
        added += "# " + r.text + eol;
        // A transition is written in the .g without its two-byte type prefix.
        for (uint32_t s : r.set) added += net.transitions[s].substr(2) + " " + name + eol;
        added += name + " " + net.transitions[r.delayed].substr(2) + eol;
    }

    // The arcs go before the first marking that follows .graph, else before .end.
    size_t graph = lines.size(), marking = lines.size(), end = lines.size();
    for (size_t i = 0; i < lines.size(); i++) {
        std::string head = lines[i].head();
        if (head == ".end") {
            end = i;
            break;
        }
        if (head == ".graph" && graph == lines.size()) graph = i;
        // Compared as a prefix, because a head ends only at a blank: ".marking{p}" is a single
        // head.
        if (head.compare(0, 8, ".marking") == 0 && marking == lines.size()) marking = i;
    }
    // A marking that stands before .graph does not count here. Without .end, end is lines.size()
    // and the block is appended after the last line.
    size_t insertAt = marking < end && marking > graph && graph < lines.size() ? marking : end;

    // The marked places join the marking's braces, on the line that closes them.
    std::string markingLine;
    if (!markedNames.empty()) {
        std::string names;
        for (const std::string& n : markedNames) names += " " + n;
        bool placed = false;
        // Braces may span several lines, so the search runs on to the first '}' outside a comment.
        // Names go in behind the last place rather than behind the blanks: "{ p }" becomes "{ p
        // cr1 }", and "{p}" becomes "{p cr1 }".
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
        // A last line without a line end gets one, otherwise the appended block would continue
        // that line.
        if (i + 1 == lines.size() && lines[i].ending.empty() && insertAt == lines.size()) out += eol;
    }
    if (insertAt == lines.size()) out += added + markingLine;
    return out;
}
