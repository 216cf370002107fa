/*
 * Keeps the records of one delayed transition as runs in flat arrays, and sorts, filters and
 * prints them. Record k lies in members from starts[k] up to starts[k + 1], with its token count
 * at k, so each change has to keep the three arrays in step. The comparison behind sort relies on
 * the ascending members that add asserts.
 */
#include "reduce/Reduction.h"

#include <algorithm>
#include <cassert>

#include "report/Format.h"

void ReductionList::add(const uint32_t* set, uint32_t size, uint32_t tokens) {
    assert(tokens <= 1);
    members.reserve(size);
    for (uint32_t i = 0; i < size; i++) {
        assert(i == 0 || set[i - 1] < set[i]);
        members.append(set[i]);
    }
    starts.append(members.count);
    tokenCounts.append(static_cast<uint8_t>(tokens));
}

void ReductionList::sort() {
    uint32_t n = count();
    GrowableArray<uint32_t> order(n);
    for (uint32_t k = 0; k < n; k++) order.append(k);
    // Records differ in length, so their numbers are sorted and the runs copied out afterwards.
    // Within one list delayed is the same, which leaves size and then members to decide.
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return reductionOrder(*this, a, *this, b) < 0; });
    GrowableArray<uint32_t> sortedMembers(members.count), sortedStarts(n + 1);
    GrowableArray<uint8_t> sortedTokens(n);
    sortedStarts.append(0);
    for (uint32_t k : order) {
        for (const uint32_t* m = begin(k); m < end(k); m++) sortedMembers.append(*m);
        sortedStarts.append(sortedMembers.count);
        sortedTokens.append(tokenCounts[k]);
    }
    members.swap(sortedMembers);
    starts.swap(sortedStarts);
    tokenCounts.swap(sortedTokens);
}

void ReductionList::keepOnly(const GrowableArray<uint8_t>& kept) {
    assert(kept.count == count());
    uint32_t records = 0, at = 0;
    for (uint32_t k = 0; k < kept.count; k++) {
        if (!kept[k]) continue;
        // With starts 0, 2, 3, 6 and the middle record dropped, the last run moves from 3..5 to
        // 2..4 and starts becomes 0, 2, 5. Writes go to index records <= k, so starts[k + 1] still
        // has its old value when read.
        uint32_t from = starts[k], to = starts[k + 1];  // at <= from: moves go down only
        starts[records] = at;
        for (uint32_t i = from; i < to; i++) members[at++] = members[i];
        tokenCounts[records++] = tokenCounts[k];
    }
    starts[records] = at;
    starts.truncate(records + 1);
    members.truncate(at);
    tokenCounts.truncate(records);
}

void ReductionList::shrinkToFit() {
    members.shrinkToFit();
    starts.shrinkToFit();
    tokenCounts.shrinkToFit();
}

uint64_t recordCount(const ReductionLists& lists) {
    uint64_t records = 0;
    for (const ReductionList* list : lists) records += list->count();
    return records;
}

int reductionOrder(const ReductionList& a, uint32_t i, const ReductionList& b, uint32_t j) {
    if (a.delayed->number != b.delayed->number) return a.delayed->number < b.delayed->number ? -1 : 1;
    if (a.size(i) != b.size(j)) return a.size(i) < b.size(j) ? -1 : 1;
    // Sizes are equal by now, so one bound serves both runs; {5} has already gone before {1, 2} by
    // size.
    for (const uint32_t *x = a.begin(i), *y = b.begin(j); x < a.end(i); x++, y++)
        if (*x != *y) return *x < *y ? -1 : 1;
    return 0;
}

// Members a and b with delayed t read "{a,b} --> t" without a token and "{a,b} -1-> t" with one.
void appendText(std::string& text, const Net& net, const ReductionList& list, uint32_t k) {
    if (list.size(k) == 1) {
        text += net.transition(*list.begin(k))->name();
    } else {
        text += '{';
        for (const uint32_t* m = list.begin(k); m < list.end(k); m++) {
            if (m > list.begin(k)) text += ',';
            text += net.transition(*m)->name();
        }
        text += '}';
    }
    if (list.tokens(k) == 0) {
        text += " --> ";
        text += list.delayed->name();
    } else {
        appendFormatted(text, " -%u-> %s", list.tokens(k), list.delayed->name());
    }
}

std::string toText(const Net& net, const ReductionList& list, uint32_t k) {
    std::string text;
    appendText(text, net, list, k);
    return text;
}
