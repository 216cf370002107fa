/*
 * Turns a finished goal search into the text shown to the user, computing no figures beyond
 * differences of stored counts. goalText collects the rows of the steps and, for the conflicts
 * goal, the sentence from goalRemaining; that sentence being non-empty is what lets the evidence
 * and the JSON "remaining" object appear. CSV returns early with rows only, the table form appends
 * goalSummary, and a format that is neither csv nor table gives JSON.
 */
#include "apply/GoalReport.h"

#include "apply/ConflictEvidence.h"
#include "apply/EffectsJson.h"
#include "apply/EffectsTable.h"

namespace {

// Only a count of exactly 1 takes the singular, so 0 reads "0 codes".
std::string plural(double n, const char* one, const char* many) {
    return countText(n) + " " + (n == 1 ? one : many);
}

std::vector<EffectsRow> stepRows(const GoalOutcome& outcome) {
    std::vector<EffectsRow> rows;
    for (const GoalStep& s : outcome.steps) rows.push_back(s.row);
    return rows;
}

}  // namespace

std::string goalSummary(const GoalOutcome& outcome) {
    const EffectsRow& r = outcome.result;
    const size_t n = outcome.steps.size();
    std::string text = n == 0 ? "no set of reductions is better than none: "
                              : n == 1 ? "1 reduction: " : std::to_string(n) + " reductions together: ";
    // Pairs are given as a difference: 12 before and 9 after print "3 of 12 concurrent pairs
    // removed".
    text += countText(r.before.states) + " states -> " + countText(r.after.states) + ", " +
            plural(r.before.conflictCodes, "code", "codes") + " in conflict -> " + countText(r.after.conflictCodes) +
            ", " + std::to_string(r.before.concurrentPairs - r.after.concurrentPairs) + " of " +
            std::to_string(r.before.concurrentPairs) + " concurrent pairs removed\n";
    return text;
}

std::string goalRemaining(const GoalSettings& settings, const GoalOutcome& outcome) {
    const EffectsRow& r = outcome.result;
    if (r.after.conflictCodes == 0) return "";
    std::string text = plural(r.after.conflictCodes, "code", "codes") +
                       (r.after.conflictCodes == 1 ? " in conflict remains: " : " in conflict remain: ");
    // Must come before the test of extensions: the search does not count larger sets once the
    // limit is reached, so extensions is 0 here too and would give the wrong reason.
    if (outcome.atLimit)
        return text + "the search stops at " + std::to_string(settings.maxReductions) +
               " reductions (--max-reductions)\n";
    if (outcome.extensions == 0)
        return text + "no reduction is left to add (vexil lists none for the reduced net that it does not have)\n";
    text += "none of the " + std::to_string(outcome.extensions) + " sets one reduction larger lowers them";
    if (outcome.fewerButFailing)
        text += " (" + std::to_string(outcome.fewerButFailing) + " would, but fail their check)";
    return text + "; a state signal can separate the states that share a code\n";
}

std::string goalText(const GoalSettings& settings, const GoalOutcome& outcome, const std::string& format,
                     const std::vector<std::string>& labels) {
    std::vector<EffectsRow> rows = stepRows(outcome);
    // Under the states goal this stays empty even when codes remain in conflict, which also drops
    // the evidence and "remaining" below.
    const std::string remaining = settings.goal == Goal::Conflicts ? goalRemaining(settings, outcome) : "";
    if (format == "csv") return effectsTable(rows, true);
    const std::string evidence = outcome.evidenceKnown && !remaining.empty() ? conflictsText(outcome.evidence, labels, "  ") : "";
    if (format == "table")
        return (rows.empty() ? "" : effectsTable(rows, false)) + goalSummary(outcome) + remaining + evidence;
    using json = nlohmann::ordered_json;
    json steps = json::array();
    for (uint32_t i = 0; i < rows.size(); i++) steps.push_back(effectsRowJson(rows[i], i + 1));
    EffectsRow all = outcome.result;
    json list = json::array();
    for (const GoalStep& s : outcome.steps) list.push_back(s.added.text);
    // The whole set's row gets the step texts joined in order, so steps a and b give "a; b".
    all.reduction.clear();
    for (const GoalStep& s : outcome.steps) all.reduction += (all.reduction.empty() ? "" : "; ") + s.added.text;
    // The 0 is a placeholder, since the row number is erased again: the result is not one of the
    // numbered steps.
    json result = effectsRowJson(all, 0);
    result.erase("row");
    result["reductions"] = list;
    json out = {{"goal", settings.goal == Goal::Conflicts ? "conflicts" : "states"}, {"steps", steps}, {"result", result}};
    // A non-empty sentence ends in a newline, which substr cuts off for "why".
    if (!remaining.empty())
        out["remaining"] = {{"conflict_codes", result["conflict_codes_after"]},
                            {"larger_sets", outcome.extensions},
                            {"larger_sets_fewer_but_failing", outcome.fewerButFailing},
                            {"at_max_reductions", outcome.atLimit},
                            {"why", remaining.substr(0, remaining.size() - 1)},
                            {"conflicts", outcome.evidenceKnown ? conflictsJson(outcome.evidence, labels) : json(nullptr)}};
    return jsonText(out);
}
