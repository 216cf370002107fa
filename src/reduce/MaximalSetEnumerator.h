#ifndef VEXIL_REDUCE_MAXIMALSETENUMERATOR_H
#define VEXIL_REDUCE_MAXIMALSETENUMERATOR_H

#include <cstdint>
#include <functional>

#include "reduce/FoundSets.h"
#include "reduce/ParityStack.h"
#include "util/GrowableArray.h"

// The inclusion-maximal sets S of positions 0..n-1, with x the characteristic
// vector of S and m = 1 exactly when S holds no outside position, such that:
// S is not empty; no two members are neighbours; every standing row holds,
// Q.x = rhs; and for each member i every row of i holds, Q.x = rhs + m.
//
// Depth first over the positions in ascending order, include before exclude,
// first with m = 0 (some outside member), then with m = 1 (none). A superset
// is met before its subsets, and no set of the second branch contains one of
// the first, so a feasible leaf is maximal exactly when no set found before
// contains it. The rows live in a ParityStack over the still possible
// positions, so a node whose rows have no solution there is cut at once; so
// is a node whose chosen and still possible positions lie inside a found set.
class MaximalSetEnumerator {
public:
    // order: the positions in the order the search decides them.
    MaximalSetEnumerator(const GrowableArray<uint32_t>& order);

    // Set up, before run.
    void addNeighbours(uint32_t i, uint32_t j);
    void setOutside(uint32_t i);
    // The row: the sum of the listed positions (pairs cancel) equals rhs.
    void addStandingRow(const GrowableArray<uint32_t>& positions, bool rhs);
    // A row that holds when i is chosen, with rhs the value for m = 0.
    void addMemberRow(uint32_t i, const GrowableArray<uint32_t>& positions, bool rhs);

    // Called with the number of sets found so far after each set found.
    std::function<void(uint64_t)> onProgress;

    // Enumerates, once; the sets found are then read with setCount and set.
    void run();
    uint32_t setCount() const { return sets.count(); }
    // Set k in ascending positions.
    void set(uint32_t k, GrowableArray<uint32_t>& out) const;

private:
    struct Row {
        uint32_t begin, end;  // in rowPositions
        uint8_t rhs;
    };
    struct Frame {
        uint32_t position;
        uint32_t trailMark;
        ParityStack::Mark rowMark;
        uint8_t tried;  // 0, 1 after the include branch, 2 after both
    };

    // The search works on steps: step k decides position order[k].
    uint32_t n, words;
    GrowableArray<uint32_t> order, stepOf;
    // Set up, in steps.
    GrowableArray<uint64_t> edges;  // (i << 32 | j), i < j, until run
    GrowableArray<uint64_t> memberEdges;  // (step << 32 | row), until run
    GrowableArray<uint32_t> neighbourStart, neighbourList;  // later neighbours by step
    GrowableArray<uint8_t> outside;
    GrowableArray<uint32_t> rowPositions;
    GrowableArray<Row> standing, memberRows;
    GrowableArray<Row> unsortedMemberRows;
    GrowableArray<uint32_t> memberRowStart;  // n + 1 entries once set up, into memberRows
    // Search state.
    ParityStack parity;
    FoundSets sets;
    GrowableArray<uint64_t> chosen, possible;  // C and P
    uint32_t chosenCount = 0, possibleCount = 0, outsideChosen = 0, outsidePossible = 0;
    bool marked = false;                   // the branch m = 1
    GrowableArray<uint32_t> trail;         // positions taken out of P
    GrowableArray<Frame> frames;

    void finishSetUp();
    bool addRow(const Row& row, bool rhs);
    bool dropPossible(uint32_t p);
    void undoTo(const Frame& f);
    bool decide(uint32_t p, bool in);
    void enter(uint32_t from);
    uint32_t nextPosition(uint32_t from) const;
    void leaf();
    void searchBranch(bool m);
    // For asserts: C and P are disjoint and their counts are right; no two
    // members of C are neighbours.
    bool disjoint() const;
    bool independent() const;
};

#endif
