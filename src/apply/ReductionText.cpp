/*
 * Turns one line of text into a reduction whose names are replaced by transition numbers of a
 * given net. The line is first split into exactly three words, set, arrow and delayed transition,
 * and its form is judged before any name is looked up. Helpers for the set and the arrow only say
 * yes or no; the parser words the reason, so the first fault found is the one reported. Unknown
 * names get suggestions from the net's own labels.
 */
#include "apply/ReductionText.h"

#include <algorithm>
#include <sstream>

#include "model/Labels.h"
#include "report/Format.h"
#include "report/ShownText.h"

namespace {

// Takes the first label equal to name; index is left untouched when there is none.
bool findTransition(const StgNet& net, const std::string& name, uint32_t& index) {
    auto found = std::find(net.transitions.begin(), net.transitions.end(), name);
    if (found == net.transitions.end()) return false;
    index = static_cast<uint32_t>(found - net.transitions.begin());
    return true;
}

// The set word: "{}", "{a,b,...}" or one name. False when it is malformed.
bool splitSet(const std::string& word, std::vector<std::string>& names) {
    // The word must not be empty; words read with >> never are.
    if (word[0] != '{') {
        if (word.find_first_of("{},") != std::string::npos) return false;
        names.push_back(word);
        return true;
    }
    if (word.back() != '}' || word.size() < 2) return false;
    std::string inner = word.substr(1, word.size() - 2);
    if (inner.empty()) return true;
    if (inner.find_first_of("{}") != std::string::npos) return false;
    size_t start = 0;
    for (;;) {
        size_t comma = inner.find(',', start);
        std::string name = inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // A stray comma leaves an empty name, so "{a,,b}" and "{a,}" both fail here.
        if (name.empty()) return false;
        names.push_back(name);
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

// "-->" is 0 tokens, "-N->" is N. False for anything else, "-0->" included:
// a place without a token is written "-->", and one spelling keeps lists comparable.
bool readArrow(const std::string& word, uint32_t& tokens) {
    if (word == "-->") {
        tokens = 0;
        return true;
    }
    if (word.size() < 4 || word[0] != '-' || word.compare(word.size() - 2, 2, "->") != 0) return false;
    // Drops the leading "-" and the closing "->": "-1->" has 4 characters and leaves the 1 at
    // position 1.
    std::string digits = word.substr(1, word.size() - 3);
    // At most nine digits keep the value below 2^32, so stoul cannot throw and the cast loses
    // nothing.
    if (digits.empty() || digits.size() > 9 || digits[0] == '0' ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    tokens = static_cast<uint32_t>(std::stoul(digits));
    return true;
}

// "unknown transition NAME", with the labels it could have meant: those that
// differ from it only in the type prefix or the instance suffix.
void unknownTransition(const std::string& text, const std::string& name, const StgNet& net, std::string& problem) {
    assignFormatted(problem, "%s: unknown transition %s", shownText(text).c_str(), shownText(name).c_str());
    std::vector<const std::string*> candidates;
    std::string bare = bareLabel(name);
    for (const std::string& label : net.transitions)
        if (bareLabel(label) == bare) candidates.push_back(&label);
    const size_t Shown = 4;
    // Three candidates read "A, B or C"; of six, four are listed with commas and "or one of 2
    // more" follows, because the " or " here needs the last candidate to be among those shown.
    for (size_t i = 0; i < candidates.size() && i < Shown; i++)
        problem += (i == 0 ? "; did you mean " : i + 1 == candidates.size() ? " or " : ", ") + *candidates[i];
    if (candidates.size() > Shown) problem += " or one of " + std::to_string(candidates.size() - Shown) + " more";
    if (!candidates.empty()) problem += "?";
}

}  // namespace

// On failure result may be partly filled, so it is meaningful only when true is returned.
bool parseReduction(const std::string& line, const StgNet& net, AppliedReduction& result, std::string& problem) {
    result = AppliedReduction();
    int control = firstControlCharacter(line, true);
    if (control >= 0) {
        assignFormatted(problem, "control character 0x%02x in a reduction: names are printable text", control);
        return false;
    }
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    for (size_t i = 0; i < words.size(); i++) result.text += (i ? " " : "") + words[i];
    std::vector<std::string> names;
    // The word count is tested first because the other tests index words[0] to words[2].
    if (words.size() != 3 || !splitSet(words[0], names) || !readArrow(words[1], result.tokens) ||
        words[2].find_first_of("{},") != std::string::npos) {
        assignFormatted(problem, "malformed reduction '%s': expected S --> t or S -1-> t%s",
                        shownText(result.text).c_str(),
                        words.size() == 3 && words[1] == "-0->" ? " (-0-> is written -->)" : "");
        return false;
    }
    // splitSet accepts "{}" so that the empty set gets its own reason here instead of being called
    // malformed.
    if (names.empty()) {
        assignFormatted(problem, "%s: the set is empty, so %s could never occur", shownText(result.text).c_str(),
                        shownText(words[2]).c_str());
        return false;
    }
    if (result.tokens > 1) {
        assignFormatted(problem, "%s: more than one initial token would make the net unsafe",
                        shownText(result.text).c_str());
        return false;
    }
    // The delayed name joins the list so that an unknown one is reported like any in the set.
    names.push_back(words[2]);
    for (const std::string& name : names) {
        uint32_t index;
        if (!findTransition(net, name, index)) {
            unknownTransition(result.text, name, net, problem);
            return false;
        }
        // The last entry is recognised by address, not by text: with "{t,b} --> t" a text
        // comparison would stop at the first t and never look up b.
        if (&name == &names.back()) break;
        if (std::find(result.set.begin(), result.set.end(), index) != result.set.end()) {
            assignFormatted(problem, "%s: %s appears twice in the set", shownText(result.text).c_str(),
                            shownText(name).c_str());
            return false;
        }
        result.set.push_back(index);
    }
    // This lookup cannot fail, since the loop has already found the same name.
    findTransition(net, words[2], result.delayed);
    if (labelHasType(net.transitions[result.delayed], SignalInput)) {
        assignFormatted(problem, "%s: the delayed transition %s is an input", shownText(result.text).c_str(),
                        words[2].c_str());
        return false;
    }
    return true;
}
