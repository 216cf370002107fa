#include "reduce/MaximalSetEnumerator.h"

#include <cassert>

MaximalSetEnumerator::MaximalSetEnumerator(uint32_t positions)
    : n(positions), words((positions + 63) / 64), parity(positions), sets(positions) {
    for (uint32_t p = 0; p < n; p++) outside.append(0);
    for (uint32_t k = 0; k < words; k++) {
        chosen.append(0);
        possible.append(0);
    }
    memberRowStart.append(0);
}

void MaximalSetEnumerator::addNeighbours(uint32_t i, uint32_t j) {
    assert(i < j && j < n);
    edges.append(uint64_t(i) << 32 | j);
}

void MaximalSetEnumerator::setOutside(uint32_t i) { outside[i] = 1; }

void MaximalSetEnumerator::addStandingRow(const GrowableArray<uint32_t>& positions, bool rhs) {
    standing.append(Row{rowPositions.count, rowPositions.count + positions.count, rhs});
    rowPositions.appendAll(positions);
}

void MaximalSetEnumerator::addMemberRow(uint32_t i, const GrowableArray<uint32_t>& positions, bool rhs) {
    assert(i < n && memberRowStart.count <= i + 1);
    while (memberRowStart.count <= i) memberRowStart.append(memberRows.count);
    memberRows.append(Row{rowPositions.count, rowPositions.count + positions.count, rhs});
    rowPositions.appendAll(positions);
}

// The neighbour pairs become, by position, the list of its later neighbours.
void MaximalSetEnumerator::finishSetUp() {
    while (memberRowStart.count <= n) memberRowStart.append(memberRows.count);
    for (uint32_t p = 0; p <= n; p++) neighbourStart.append(0);
    for (uint64_t e : edges) neighbourStart[uint32_t(e >> 32) + 1]++;
    for (uint32_t p = 0; p < n; p++) neighbourStart[p + 1] += neighbourStart[p];
    neighbourList.reserve(edges.count);
    neighbourList.count = edges.count;
    GrowableArray<uint32_t> fill(neighbourStart);
    for (uint64_t e : edges) neighbourList[fill[uint32_t(e >> 32)]++] = uint32_t(e);
    edges = GrowableArray<uint64_t>();
}

bool MaximalSetEnumerator::addRow(const Row& row, bool rhs, uint32_t decidedEnd) {
    uint64_t* bits = parity.scratch();
    for (uint32_t k = row.begin; k < row.end; k++) bits[rowPositions[k] >> 6] ^= 1ull << (rowPositions[k] & 63);
    return parity.add(rhs, decidedEnd, chosen.data);
}

void MaximalSetEnumerator::dropPossible(uint32_t p) {
    uint64_t bit = 1ull << (p & 63);
    if (!(possible[p >> 6] & bit)) return;
    possible[p >> 6] &= ~bit;
    possibleCount--;
    outsidePossible -= outside[p];
    trail.append(p);
}

void MaximalSetEnumerator::undoTo(const Frame& f) {
    while (trail.count > f.trailMark) {
        uint32_t p = trail.pop();
        possible[p >> 6] |= 1ull << (p & 63);
        possibleCount++;
        outsidePossible += outside[p];
    }
    parity.truncate(f.rowMark);
    uint64_t bit = 1ull << (f.position & 63);
    if (chosen[f.position >> 6] & bit) {
        chosen[f.position >> 6] &= ~bit;
        chosenCount--;
        outsideChosen -= outside[f.position];
    }
}

// Chooses p (already out of P): its later neighbours leave P and its rows join.
bool MaximalSetEnumerator::include(uint32_t p) {
    chosen[p >> 6] |= 1ull << (p & 63);
    chosenCount++;
    outsideChosen += outside[p];
    for (uint32_t k = neighbourStart[p]; k < neighbourStart[p + 1]; k++) dropPossible(neighbourList[k]);
    for (uint32_t r = memberRowStart[p]; r < memberRowStart[p + 1]; r++)
        if (!addRow(memberRows[r], (memberRows[r].rhs != 0) != marked, p + 1)) return false;
    return true;
}

// The lowest position from `from` on that is still possible or forced by a row.
uint32_t MaximalSetEnumerator::nextPosition(uint32_t from) const {
    const uint64_t* pivots = parity.pivots();
    for (uint32_t k = from >> 6; k < words; k++) {
        uint64_t w = possible[k] | pivots[k];
        if (k == from >> 6) w &= ~uint64_t(0) << (from & 63);
        if (w) return k * 64 + static_cast<uint32_t>(__builtin_ctzll(w));
    }
    return n;
}

void MaximalSetEnumerator::leaf() {
    if (marked ? chosenCount == 0 : outsideChosen == 0) return;
    if (sets.containsUnion(chosen.data, possible.data, words, chosenCount)) return;
    sets.add(chosen.data, words);
    if (onProgress && sets.count() % ReportInterval == 0) onProgress(sets.count());
}

// Every set below the node is inside C and P: the node is cut when that
// cannot hold a feasible set or lies inside a set found before.
void MaximalSetEnumerator::enter(uint32_t from) {
    if (marked ? chosenCount + possibleCount == 0 : outsideChosen + outsidePossible == 0) return;
    if (sets.containsUnion(chosen.data, possible.data, words, chosenCount + possibleCount)) return;
    uint32_t p = nextPosition(from);
    if (p == n) {
        leaf();
        return;
    }
    bool isPossible = (possible[p >> 6] >> (p & 63)) & 1;
    uint8_t options = isPossible ? Include | Exclude : Exclude;
    if (parity.hasPivot(p)) {
        if (parity.forcedValue(p, chosen.data)) {
            if (!isPossible) return;
            options = Include;
        } else {
            options = Exclude;
        }
    }
    frames.append(Frame{p, trail.count, parity.size(), options});
}

void MaximalSetEnumerator::searchBranch(bool m) {
    marked = m;
    for (uint32_t k = 0; k < words; k++) possible[k] = 0;
    possibleCount = outsidePossible = 0;
    for (uint32_t p = 0; p < n; p++)
        if (!(m && outside[p])) {
            possible[p >> 6] |= 1ull << (p & 63);
            possibleCount++;
            outsidePossible += outside[p];
        }
    enter(0);
    while (frames.count) {
        Frame f = frames.last();
        undoTo(f);
        if (f.options & Include) {
            frames.last().options &= ~Include;
            dropPossible(f.position);
            if (include(f.position)) enter(f.position + 1);
        } else if (f.options & Exclude) {
            frames.last().options &= ~Exclude;
            dropPossible(f.position);
            enter(f.position + 1);
        } else {
            frames.pop();
        }
    }
    trail.clear();
}

void MaximalSetEnumerator::run() {
    finishSetUp();
    for (const Row& row : standing)
        if (!addRow(row, row.rhs != 0, 0)) return;
    uint32_t base = parity.size();
    searchBranch(false);
    parity.truncate(base);
    searchBranch(true);
}
