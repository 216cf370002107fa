/*
 * Formats effects rows as an aligned table or CSV, sorts them, and writes the evidence of
 * conflicts as text. Each row first becomes a list of cells in the order of the header arrays,
 * which csvLine or alignedLine then joins. effectsTable sees all rows and measures its columns,
 * while the functions for writing a row at a time take widths estimated beforehand by
 * boundedWidths.
 */
#include "apply/EffectsTable.h"

#include <algorithm>

namespace {

// A field is wrapped only if it holds a comma, a quote or a line feed, and inner quotes are
// doubled: a"b becomes "a""b".
std::string quoted(const std::string& field) {
    if (field.find_first_of(",\"\n") == std::string::npos) return field;
    std::string q = "\"";
    for (char c : field) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

// The rows a checked row cannot be applied with, numbered from 1.
std::string notWith(const PairTable& pairs, uint32_t row) {
    std::string list;
    for (const PairTable::Partner& p : pairs.partnersOf(row))
        list += (list.empty() ? "" : " ") + std::to_string(p.row + 1) + (p.decided ? "" : "?");
    return list.empty() ? "none" : list;
}

}  // namespace

// The words are printed in the table, the CSV and the JSON. "undecided" is the longest, which
// boundedWidths relies on.
const char* verdictWord(Verdict v) {
    switch (v) {
    case Verdict::Passes: return "passes";
    case Verdict::Undecided: return "undecided";
    case Verdict::Fails: return "fails";
    case Verdict::None: break;
    }
    return "";
}

std::vector<PairTable::Partner> PairTable::partnersOf(uint32_t row) const {
    std::vector<Partner> partners;
    // A pair is stored once but concerns both its rows, so the other end is returned: for the pair
    // (2, 6), row 6 gets partner 2 and row 2 gets partner 6.
    for (const RowPair& p : pairs)
        if (p.first == row || p.second == row) partners.push_back({p.first == row ? p.second : p.first, p.verdict.decided});
    return partners;
}

// An unknown key returns before order is touched. With "concurrency" and rows that remove 3, 1 and
// 3 pairs, order becomes 1, 0, 2: the tie keeps the rows' own order.
bool sortedOrder(const std::vector<EffectsRow>& rows, const std::string& key, std::vector<uint32_t>& order) {
    double (*figure)(const EffectsRow&);
    if (key == "states") figure = [](const EffectsRow& r) { return r.after.states; };
    else if (key == "conflicts") figure = [](const EffectsRow& r) { return r.after.conflictCodes; };
    else if (key == "concurrency")
        figure = [](const EffectsRow& r) { return double(r.before.concurrentPairs - r.after.concurrentPairs); };
    else return false;
    order.resize(rows.size());
    for (uint32_t i = 0; i < order.size(); i++) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](uint32_t i, uint32_t j) {
        const EffectsRow &a = rows[i], &b = rows[j];
        // Rows without figures compare equal among themselves, so they keep their order at the end
        // and their default zeros never take part. This also keeps the comparison a valid
        // ordering, which stable_sort requires.
        if (a.afterKnown != b.afterKnown) return a.afterKnown;
        return a.afterKnown && figure(a) < figure(b);
    });
    return true;
}

bool sortRows(std::vector<EffectsRow>& rows, const std::string& key) {
    std::vector<uint32_t> order;
    // On an unknown key the rows stay as they were.
    if (!sortedOrder(rows, key, order)) return false;
    std::vector<EffectsRow> sorted;
    for (uint32_t i : order) sorted.push_back(rows[i]);
    rows.swap(sorted);
    return true;
}

namespace {

const char* const TableHeader[] = {"reduction",        "states",  "after", "conflict codes", "after",
                                   "concurrent pairs", "removed", "check"};
const char* const CsvHeader[] = {"reduction",        "states",           "states_after",
                                 "conflict_codes",   "conflict_codes_after", "concurrent_pairs",
                                 "concurrent_pairs_removed", "check"};

// Both headers have 8 names, in the order in which rowCells fills its cells; a new column has to
// be added to both arrays, to the 8 here, to rowCells and to the widths in boundedWidths.
std::vector<std::string> headerCells(bool csv) {
    const char* const* names = csv ? CsvHeader : TableHeader;
    return std::vector<std::string>(names, names + 8);
}

std::vector<std::string> rowCells(const EffectsRow& r, bool csv) {
    const std::string unknown = csv ? "" : "-";
    auto after = [&](double n) { return r.afterKnown ? countText(n) : unknown; };
    return {r.reduction, countText(r.before.states), after(r.after.states),
            countText(r.before.conflictCodes), after(r.after.conflictCodes),
            std::to_string(r.before.concurrentPairs),
            after(double(r.before.concurrentPairs - r.after.concurrentPairs)), verdictWord(r.check)};
}

std::string csvLine(const std::vector<std::string>& row) {
    std::string line;
    for (size_t c = 0; c < row.size(); c++) line += (c ? "," : "") + quoted(row[c]);
    return line + "\n";
}

// Left-aligned columns: the reduction, the verdict, the rows not to combine with; first is the reduction's.
std::string alignedLine(const std::vector<std::string>& row, const std::vector<size_t>& width, size_t first) {
    // The verdict is the eighth cell counted from the reduction. With a row number in front, first
    // is 1, the verdict is column 8 and the rows not to combine with are column 9.
    const size_t verdict = first + 7;
    std::string line;
    for (size_t c = 0; c < row.size(); c++) {
        // The test keeps the unsigned subtraction from wrapping when a cell is wider than its
        // column, as can happen with estimated widths; such a cell gets no padding.
        std::string pad(width[c] > row[c].size() ? width[c] - row[c].size() : 0, ' ');
        bool left = c == first || c >= verdict;
        // Figures are padded on the left so that their last digits line up: 42 in a column of 6
        // gets four spaces before it.
        line += (c ? "  " : "") + (left ? row[c] + pad : pad + row[c]);
    }
    // Drops the padding after the last text, so no line ends in spaces.
    return line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
}

}  // namespace

std::string effectsTable(const std::vector<EffectsRow>& rows, bool csv, const PairTable* pairs) {
    std::vector<std::vector<std::string>> cells{headerCells(csv)};
    const std::string unknown = csv ? "" : "-";
    for (uint32_t i = 0; i < rows.size(); i++) {
        cells.push_back(rowCells(rows[i], csv));
        if (pairs) {
            // Adds one cell in front and one at the back, matching the two header cells added
            // after the loop. The widths below are sized by the header, so each row must have as
            // many cells as it.
            cells.back().insert(cells.back().begin(), std::to_string(i + 1));
            cells.back().push_back(pairs->checked(rows, i) ? notWith(*pairs, i) : unknown);
        }
    }
    if (pairs) {
        cells[0].insert(cells[0].begin(), csv ? "row" : "#");
        cells[0].push_back(csv ? "not_with" : "not with");
    }
    std::string text;
    if (csv) {
        for (const auto& row : cells) text += csvLine(row);
        return text;
    }
    std::vector<size_t> width(cells[0].size(), 0);
    for (const auto& row : cells)
        for (size_t c = 0; c < row.size(); c++) width[c] = std::max(width[c], row[c].size());
    for (const auto& row : cells) text += alignedLine(row, width, pairs ? 1 : 0);
    return text;
}

std::vector<size_t> boundedWidths(size_t longest, const NetEffects& before) {
    std::vector<std::string> header = headerCells(false);
    const size_t states = countText(before.states).size(), codes = countText(before.conflictCodes).size(),
                 pairs = std::to_string(before.concurrentPairs).size();
    // The entries follow the header's columns, each figure after taking the length of the one
    // before. With 1234567 states, both state columns are 7 wide; with 42, the headers win and
    // they are 6 and 5 wide.
    const size_t widest[] = {longest, states, states, codes, codes, pairs, pairs, std::string("undecided").size()};
    std::vector<size_t> width;
    for (size_t c = 0; c < header.size(); c++) width.push_back(std::max(header[c].size(), widest[c]));
    return width;
}

std::string effectsTableHead(const std::vector<size_t>& width, bool csv) {
    return csv ? csvLine(headerCells(true)) : alignedLine(headerCells(false), width, 0);
}

std::string effectsTableRow(const EffectsRow& row, const std::vector<size_t>& width, bool csv) {
    return csv ? csvLine(rowCells(row, true)) : alignedLine(rowCells(row, false), width, 0);
}

namespace {

std::string conflictCount(double n) {
    // The singular is for exactly one: "1 code in conflict", but "2 codes in conflict".
    return n == 0 ? std::string("no code in conflict") : countText(n) + (n == 1 ? " code in conflict" : " codes in conflict");
}

const char* const FromBdds = "; no sequences: figures from BDDs\n";

}  // namespace

// explained.known chooses between the listed sequences and the remark that there are none; the
// count is printed in both cases.
std::string explanationHead(const NetEffects& before, const ConflictsExplained& explained) {
    std::string text = "\noriginal: " + conflictCount(before.conflictCodes);
    return text + (explained.known ? "\n" + conflictsText(explained.before, *explained.labels, "  ") : FromBdds);
}

std::string explanationOfRow(const EffectsRow& r, uint32_t number, const ConflictsExplained& explained) {
    std::string text = "row " + std::to_string(number + 1) + ", " + r.reduction + ": ";
    // Tested first because without figures there is no count to print. The next case has a count
    // but no sequences.
    if (!r.afterKnown) return text + "no figures after\n";
    if (!r.explained) return text + conflictCount(r.after.conflictCodes) + FromBdds;
    return text + conflictCount(r.after.conflictCodes) + "\n" + conflictsText(r.conflictsAfter, *explained.labels, "  ");
}

std::string explanationText(const std::vector<EffectsRow>& rows, const ConflictsExplained& explained) {
    // The original's count is read from the first row. Without rows, default figures of zero stand
    // in and the line says "no code in conflict".
    std::string text = explanationHead(rows.empty() ? NetEffects() : rows[0].before, explained);
    for (uint32_t i = 0; i < rows.size(); i++) text += explanationOfRow(rows[i], i, explained);
    return text;
}
