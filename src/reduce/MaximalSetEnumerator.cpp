/*
 * Searches depth first, with an explicit stack of frames, for the maximal sets that satisfy the
 * neighbour and parity constraints. The set-up calls translate positions into steps; run groups
 * that input and makes two passes over the steps. In each pass decide changes the chosen and
 * possible sets together with the parity rows, enter cuts the node, reports a leaf or pushes the
 * next frame, and undoTo restores that state from the marks in a frame. Found sets are both the
 * result and the pruning test for later nodes, so correctness depends on the order of the search.
 */
#include "reduce/MaximalSetEnumerator.h"

#include <cassert>

#include "util/BitSet.h"

MaximalSetEnumerator::MaximalSetEnumerator(const GrowableArray<uint32_t>& order)
    : n(order.count), words(wordsFor(order.count)), order(order), parity(order.count), sets(order.count) {
    stepOf.reserve(n);
    stepOf.count = n;
    // This inverse is complete only if order is a permutation of 0..n-1: {2, 0, 1} gives stepOf =
    // {1, 2, 0}.
    for (uint32_t k = 0; k < n; k++) stepOf[order[k]] = k;
    for (uint32_t p = 0; p < n; p++) outside.append(0);
    for (uint32_t k = 0; k < words; k++) {
        chosen.append(0);
        possible.append(0);
    }
}

void MaximalSetEnumerator::addNeighbours(uint32_t i, uint32_t j) {
    uint32_t a = stepOf[i], b = stepOf[j];
    assert(a != b);
    // The earlier step goes in the high word, the key for grouping, so choosing a step looks only
    // at neighbours still ahead. A pair added twice does no harm, as dropPossible ignores a step
    // already gone.
    edges.append(a < b ? uint64_t(a) << 32 | b : uint64_t(b) << 32 | a);
}

void MaximalSetEnumerator::setOutside(uint32_t i) { outside[stepOf[i]] = 1; }

void MaximalSetEnumerator::addStandingRow(const GrowableArray<uint32_t>& positions, bool rhs) {
    standing.append(Row{rowPositions.count, rowPositions.count + positions.count, rhs});
    for (uint32_t p : positions) rowPositions.append(stepOf[p]);
}

void MaximalSetEnumerator::addMemberRow(uint32_t i, const GrowableArray<uint32_t>& positions, bool rhs) {
    memberEdges.append(uint64_t(stepOf[i]) << 32 | unsortedMemberRows.count);
    unsortedMemberRows.append(Row{rowPositions.count, rowPositions.count + positions.count, rhs});
    for (uint32_t p : positions) rowPositions.append(stepOf[p]);
}

void MaximalSetEnumerator::set(uint32_t k, GrowableArray<uint32_t>& out) const {
    out.clear();
    for (const uint32_t* s = sets.begin(k); s < sets.end(k); s++) out.append(order[*s]);
    // The stored steps are ascending, but the positions they map to need not be.
    out.sort(compareUnsigned);
}

// For pairs keyed by their high word (below n): start[p] is where the pairs of
// key p begin once they are grouped by key, start[n] their number.
static void bucketStarts(const GrowableArray<uint64_t>& pairs, uint32_t n, GrowableArray<uint32_t>& start) {
    for (uint32_t p = 0; p <= n; p++) start.append(0);
    for (uint64_t e : pairs) start[uint32_t(e >> 32) + 1]++;
    // Keys 0, 2, 2 with n = 3 are counted as 0, 1, 0, 2 and sum up to the starts 0, 1, 1, 3.
    for (uint32_t p = 0; p < n; p++) start[p + 1] += start[p];
}

// The neighbour pairs become, by step, the list of its later neighbours; the
// member rows are grouped by step.
void MaximalSetEnumerator::finishSetUp() {
    bucketStarts(memberEdges, n, memberRowStart);
    memberRows.reserve(unsortedMemberRows.count);
    memberRows.count = unsortedMemberRows.count;
    // The copy serves as write cursors, since decide still needs the starts themselves.
    GrowableArray<uint32_t> at(memberRowStart);
    for (uint64_t e : memberEdges) memberRows[at[uint32_t(e >> 32)]++] = unsortedMemberRows[uint32_t(e)];
    memberEdges = GrowableArray<uint64_t>();
    unsortedMemberRows = GrowableArray<Row>();
    bucketStarts(edges, n, neighbourStart);
    neighbourList.reserve(edges.count);
    neighbourList.count = edges.count;
    GrowableArray<uint32_t> fill(neighbourStart);
    for (uint64_t e : edges) neighbourList[fill[uint32_t(e >> 32)]++] = uint32_t(e);
    edges = GrowableArray<uint64_t>();
}

bool MaximalSetEnumerator::addRow(const Row& row, bool rhs) {
    uint64_t* bits = parity.scratch();
    for (uint32_t k = row.begin; k < row.end; k++) bits[wordOf(rowPositions[k])] ^= bitOf(rowPositions[k]);
    return parity.add(rhs, chosen.data, possible.data);
}

// Takes p out of P when it is there; false when the rows then have no solution.
bool MaximalSetEnumerator::dropPossible(uint32_t p) {
    uint64_t bit = bitOf(p);
    if (!(possible[wordOf(p)] & bit)) return true;
    // p leaves P and goes on the trail before the rows are fixed: fix must see it as no longer
    // free, and after a contradiction undoTo still has to put it back.
    possible[wordOf(p)] &= ~bit;
    possibleCount--;
    outsidePossible -= outside[p];
    trail.append(p);
    return parity.fix(p, chosen.data, possible.data);
}

void MaximalSetEnumerator::undoTo(const Frame& f) {
    assert(trail.count >= f.trailMark);
    uint64_t bit = bitOf(f.position);
    // On the first visit to a frame nothing has changed yet and this undoes nothing. After an
    // include branch p is in C and also on the trail, so it returns to P below.
    if (chosen[wordOf(f.position)] & bit) {
        chosen[wordOf(f.position)] &= ~bit;
        chosenCount--;
        outsideChosen -= outside[f.position];
    }
    while (trail.count > f.trailMark) {
        uint32_t p = trail.pop();
        setBit(possible.data, p);
        possibleCount++;
        outsidePossible += outside[p];
    }
    parity.undo(f.rowMark);
}

// p, in P, is chosen or not. A chosen p takes its later neighbours out of P
// and brings its rows.
bool MaximalSetEnumerator::decide(uint32_t p, bool in) {
    assert(testBit(possible.data, p));
    assert(!testBit(chosen.data, p));
    if (in) {
        // Must come before dropPossible, whose row reduction would otherwise take p for 0.
        setBit(chosen.data, p);
        chosenCount++;
        outsideChosen += outside[p];
    }
    if (!dropPossible(p)) return false;
    if (!in) return true;
    for (uint32_t k = neighbourStart[p]; k < neighbourStart[p + 1]; k++)
        if (!dropPossible(neighbourList[k])) return false;
    // Adding m over GF(2) is a flip of rhs in the marked branch, hence the comparison with marked.
    for (uint32_t r = memberRowStart[p]; r < memberRowStart[p + 1]; r++)
        if (!addRow(memberRows[r], (memberRows[r].rhs != 0) != marked)) return false;
    return true;
}

// The lowest position from `from` on that is still possible.
uint32_t MaximalSetEnumerator::nextPosition(uint32_t from) const {
    // Bits below from are masked off in the first word only: from = 70 starts in word 1 and drops
    // its bits 0 to 5. With from = n nothing is found and n comes back.
    for (uint32_t k = from >> 6; k < words; k++) {
        uint64_t w = possible[k];
        if (k == from >> 6) w &= ~uint64_t(0) << (from & 63);
        if (w) return k * 64 + lowestBit(w);
    }
    return n;
}

// Feasible, and no set found before contains it (enter asked): maximal.
void MaximalSetEnumerator::leaf() {
    assert(possibleCount == 0 && outsidePossible == 0);
    assert(independent());
    assert(!marked || outsideChosen == 0);
    if (marked ? chosenCount == 0 : outsideChosen == 0) return;
    sets.add(chosen.data, words);
    if (onProgress) onProgress(sets.count());
}

// Every set below the node is inside C and P: the node is cut when that
// cannot hold a feasible set or lies inside a set found before.
void MaximalSetEnumerator::enter(uint32_t from) {
    assert(outsideChosen <= chosenCount && outsidePossible <= possibleCount);
    assert(disjoint());
    // The counts may be added because C and P are disjoint; the sum is also the exact union size
    // that containsUnion requires.
    if (marked ? chosenCount + possibleCount == 0 : outsideChosen + outsidePossible == 0) return;
    if (sets.containsUnion(chosen.data, possible.data, words, chosenCount + possibleCount)) return;
    uint32_t p = nextPosition(from);
    // With P empty, the question just asked was about C itself, which is the maximality test leaf
    // relies on.
    if (p == n) {
        leaf();
        return;
    }
    frames.append(Frame{p, trail.count, parity.mark(), 0});
}

void MaximalSetEnumerator::searchBranch(bool m) {
    marked = m;
    for (uint32_t k = 0; k < words; k++) possible[k] = 0;
    possibleCount = outsidePossible = 0;
    for (uint32_t p = 0; p < n; p++)
        if (!(m && outside[p])) {
            setBit(possible.data, p);
            possibleCount++;
            outsidePossible += outside[p];
        }
    ParityStack::Mark base = parity.mark();
    bool solvable = true;
    // Rows are added after P is filled, because add treats an unknown neither chosen nor free as
    // 0. They stay beneath the rows of all frames until the final undo.
    for (const Row& row : standing) solvable = solvable && addRow(row, row.rhs != 0);
    if (solvable) enter(0);
    while (frames.count) {
        // A copy, because enter may append to frames. The frame is visited with tried = 0 to
        // include, 1 to exclude, and 2 to restore the state for its parent and be popped.
        Frame f = frames.last();
        undoTo(f);
        if (f.tried == 2) {
            frames.pop();
            continue;
        }
        frames.last().tried++;
        if (decide(f.position, f.tried == 0)) enter(f.position + 1);
    }
    parity.undo(base);
    assert(chosenCount == 0 && trail.count == 0);
    trail.clear();
}

bool MaximalSetEnumerator::disjoint() const {
    uint32_t inChosen = 0, inPossible = 0;
    for (uint32_t k = 0; k < words; k++) {
        if (chosen[k] & possible[k]) return false;
        inChosen += bitCount(chosen[k]);
        inPossible += bitCount(possible[k]);
    }
    return inChosen == chosenCount && inPossible == possibleCount;
}

bool MaximalSetEnumerator::independent() const {
    for (uint32_t p = 0; p < n; p++) {
        if (!testBit(chosen.data, p)) continue;
        for (uint32_t k = neighbourStart[p]; k < neighbourStart[p + 1]; k++) {
            uint32_t q = neighbourList[k];
            if (testBit(chosen.data, q)) return false;
        }
    }
    return true;
}

void MaximalSetEnumerator::run() {
    finishSetUp();
    // The sets of this pass stay in the index and prune the marked one, so the two passes cannot
    // be swapped.
    searchBranch(false);
    searchBranch(true);
    sets.releaseIndex();
}
