/*
 * Builds one set by unions, removals and complement, on sorted runs at first and on a bit set once
 * the runs outnumber its words. In run form a merge writes to merged through appendRun, and
 * takeMerged swaps the result in and checks its size. In dense form the words change in place. The
 * switch holds until clear, so the operations test isDense first, and a dense operand makes this
 * set dense too.
 */
#include "analysis/RowBuilder.h"

#include <cassert>

namespace {

// Appends the run to out, joining it to the last run when they overlap or touch.
void appendRun(GrowableArray<uint32_t>& out, uint32_t first, uint32_t last) {
    // Callers pass runs by ascending first, so comparing with the last run is enough. After 3..7,
    // the run 8..9 extends it to 3..9, 5..6 changes nothing and 9..9 starts a new run.
    if (out.count && first <= out.last() + 1) {
        if (last > out.last()) out.last() = last;
        return;
    }
    out.append(first);
    out.append(last);
}

}  // namespace

RowBuilder::RowBuilder(uint32_t width) : bitWidth(width), wordCount(wordsFor(width)) {}

void RowBuilder::clear() {
    runs.clear();
    if (!isDense) return;
    // The words must be all zero whenever the set is not dense: makeDense reuses them without
    // wiping.
    for (uint32_t k = 0; k < wordCount; k++) words[k] = 0;
    isDense = false;
}

void RowBuilder::makeDense() {
    if (words.count == 0)
        for (uint32_t k = 0; k < wordCount; k++) words.append(0);
    for (uint32_t k = 0; k < runs.count; k += 2) setRange(words.data, runs[k], runs[k + 1]);
    runs.clear();
    isDense = true;
}

void RowBuilder::takeMerged() {
    runs.swap(merged);
    // A run takes two 32-bit numbers, as much room as one word. At width 128 the bit set has two
    // words, so a third run makes it the smaller form.
    if (runs.count / 2 > wordCount) makeDense();
}

void RowBuilder::append(uint32_t i) {
    assert(i < bitWidth);
    if (isDense) {
        setBit(words.data, i);
        return;
    }
    assert(runs.count == 0 || runs.last() < i);
    appendRun(runs, i, i);
    if (runs.count / 2 > wordCount) makeDense();
}

void RowBuilder::uniteRuns(const uint32_t* pairs, uint32_t n) {
    if (n == 0) return;
    if (isDense) {
        for (uint32_t k = 0; k < n; k++) setRange(words.data, pairs[2 * k], pairs[2 * k + 1]);
        return;
    }
    merged.clear();
    uint32_t i = 0, j = 0, mine = runs.count / 2;
    while (i < mine || j < n) {
        // Taking the lower start first keeps the order appendRun needs. Merging 2..4, 9..9 with
        // 5..7 gives 2..7, 9..9.
        if (j == n || (i < mine && runs[2 * i] <= pairs[2 * j])) {
            appendRun(merged, runs[2 * i], runs[2 * i + 1]);
            i++;
        } else {
            appendRun(merged, pairs[2 * j], pairs[2 * j + 1]);
            j++;
        }
    }
    takeMerged();
}

void RowBuilder::subtractRuns(const uint32_t* pairs, uint32_t n) {
    if (n == 0) return;
    if (isDense) {
        for (uint32_t k = 0; k < n; k++) clearRange(words.data, pairs[2 * k], pairs[2 * k + 1]);
        return;
    }
    merged.clear();
    uint32_t j = 0;
    for (uint32_t i = 0; i < runs.count; i += 2) {
        uint32_t first = runs[i], last = runs[i + 1];
        // Runs removed wholly below this one are done with.
        while (j < n && pairs[2 * j + 1] < first) j++;
        // The scan starts at j but leaves j in place, because one removed run can cut several of
        // ours: 3..12 taken from 1..5, 10..15 leaves 1..2, 13..15.
        uint32_t k = j;
        bool left = true;  // [first, last] still holds something
        while (k < n && pairs[2 * k] <= last) {
            if (pairs[2 * k] > first) appendRun(merged, first, pairs[2 * k] - 1);
            if (pairs[2 * k + 1] >= last) {
                left = false;
                break;
            }
            first = pairs[2 * k + 1] + 1;
            k++;
        }
        if (left) appendRun(merged, first, last);
    }
    // Removing can split a run, so even a subtraction may turn the set dense.
    takeMerged();
}

void RowBuilder::toggle(uint32_t i) {
    uint32_t run[2] = {i, i};
    if (contains(i)) subtractRuns(run, 1);
    else uniteRuns(run, 1);
}

void RowBuilder::unite(const SetRows& rows, uint32_t r) {
    assert(rows.width() == bitWidth);
    if (!rows.isDense(r)) {
        uint32_t n;
        const uint32_t* pairs = rows.runsOf(r, n);
        uniteRuns(pairs, n);
        return;
    }
    if (!isDense) makeDense();
    const uint64_t* w = rows.wordsOf(r);
    for (uint32_t k = 0; k < wordCount; k++) words[k] |= w[k];
}

void RowBuilder::unite(const RowBuilder& other) {
    assert(other.bitWidth == bitWidth);
    if (!other.isDense) {
        uniteRuns(other.runs.data, other.runs.count / 2);
        return;
    }
    if (!isDense) makeDense();
    for (uint32_t k = 0; k < wordCount; k++) words[k] |= other.words[k];
}

void RowBuilder::subtract(const SetRows& rows, uint32_t r) {
    assert(rows.width() == bitWidth);
    if (!rows.isDense(r)) {
        uint32_t n;
        const uint32_t* pairs = rows.runsOf(r, n);
        subtractRuns(pairs, n);
        return;
    }
    if (!isDense) makeDense();
    const uint64_t* w = rows.wordsOf(r);
    for (uint32_t k = 0; k < wordCount; k++) words[k] &= ~w[k];
}

void RowBuilder::complement() {
    if (isDense) {
        for (uint32_t k = 0; k < wordCount; k++) words[k] = ~words[k];
        // The inversion also sets the bits at or above the width, which count and SetRows::assign
        // must not see. At width 70 only the low 6 bits of the last word stay.
        if (bitWidth & 63) words[wordCount - 1] &= bitsBelow(bitWidth & 63);
        return;
    }
    merged.clear();
    uint32_t next = 0;  // first number not yet decided
    for (uint32_t k = 0; k < runs.count; k += 2) {
        if (runs[k] > next) appendRun(merged, next, runs[k] - 1);
        next = runs[k + 1] + 1;
    }
    // An empty set leaves next at 0 and becomes one run over the whole width.
    if (next < bitWidth) appendRun(merged, next, bitWidth - 1);
    takeMerged();
}

bool RowBuilder::contains(uint32_t i) const {
    if (isDense) return testBit(words.data, i);
    // First run whose last member is not below i.
    uint32_t lo = 0, hi = runs.count / 2;
    while (lo < hi) {
        uint32_t mid = (lo + hi) >> 1;
        if (runs[2 * mid + 1] < i) lo = mid + 1;
        else hi = mid;
    }
    // In 2..4, 8..9 the number 6 finds the run 8..9, which starts above it, so it is no member.
    return lo < runs.count / 2 && runs[2 * lo] <= i;
}

uint32_t RowBuilder::count() const {
    uint32_t members = 0;
    if (isDense) {
        for (uint32_t k = 0; k < wordCount; k++) members += bitCount(words[k]);
        return members;
    }
    for (uint32_t k = 0; k < runs.count; k += 2) members += runs[k + 1] - runs[k] + 1;
    return members;
}

void RowBuilder::store(SetRows& rows, uint32_t r) const {
    assert(rows.width() == bitWidth);
    // A dense set may still be stored as runs, since assign counts them afresh.
    if (isDense) rows.assign(r, words.data);
    else rows.assignRuns(r, runs.data, runs.count / 2);
}
