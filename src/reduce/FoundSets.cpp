/*
 * Stores each found set once and answers whether a query, the union of two bit sets, lies inside
 * one of them. An added set is decoded into ascending members, then listed under its members or
 * its pairs depending on its size. A query is first rejected on cheap counts, then tried against
 * the large sets of its rarest member and the small sets of its rarest pair, each candidate being
 * confirmed member by member. Adding and asking both need the index, so they must come before
 * releaseIndex.
 */
#include "reduce/FoundSets.h"

#include <cassert>

#include "util/BitSet.h"

FoundSets::FoundSets(uint32_t positions) {
    starts.append(0);
    for (uint32_t p = 0; p < positions; p++) {
        holding.append(0);
        largeLatest.append(None);
        largeCount.append(0);
    }
    // slotOf masks with count - 1, so the table size must stay a power of two: 64 here, doubled by
    // growTable.
    for (uint32_t k = 0; k < 64; k++) slots.append(Slot{UINT64_MAX, None, 0});
}

// Linear probing: returns the key's slot, or the empty slot where it would go, so callers must
// look at the slot's key to tell which. It needs at least one empty slot to stop.
FoundSets::Slot& FoundSets::slotOf(uint64_t key) {
    uint32_t mask = slots.count - 1;
    uint32_t at = static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    while (slots[at].key != key && slots[at].key != UINT64_MAX) at = (at + 1) & mask;
    return slots[at];
}

void FoundSets::growTable() {
    GrowableArray<Slot> old;
    old.swap(slots);
    for (uint32_t k = 0; k < old.count * 2; k++) slots.append(Slot{UINT64_MAX, None, 0});
    // Only the slots move; the blocks they refer to are addressed by index and stay where they
    // are.
    for (const Slot& s : old)
        if (s.key != UINT64_MAX) slotOf(s.key) = s;
}

void FoundSets::add(const uint64_t* set, uint32_t words) {
    uint32_t id = count();
    // Bits are taken lowest first, so the run is ascending and every pair key below has a < b.
    for (uint32_t k = 0; k < words; k++)
        for (uint64_t w = set[k]; w; w &= w - 1) {
            uint32_t p = k * 64 + lowestBit(w);
            members.append(p);
            holding[p]++;
        }
    starts.append(members.count);
    uint32_t first = starts[id], size = starts[id + 1] - first;
    assert(size > 0);
    assert(slots.count > 0);  // the index is still there
    if (size > largestSize) largestSize = size;
    if (size > PairedSize) {
        signatures.append(0);  // never read: large sets are not listed under pairs
        for (uint32_t i = first; i < first + size; i++) {
            uint32_t p = members[i];
            largeOccurrences.append(Occurrence{id, largeLatest[p]});
            largeLatest[p] = largeOccurrences.count - 1;
            largeCount[p]++;
        }
        return;
    }
    uint32_t signature = 0;
    for (uint32_t i = first; i < first + size; i++) signature |= signatureBit(members[i]);
    signatures.append(signature);
    for (uint32_t i = first; i < first + size; i++)
        for (uint32_t j = i + 1; j < first + size; j++) {
            // Keeps half the slots empty: with 32 of 64 used, 2 * 33 > 64 doubles the table. This
            // must precede slotOf, whose reference would not survive the move.
            if (2 * (usedSlots + 1) > slots.count) growTable();
            uint64_t key = uint64_t(members[i]) << 32 | members[j];
            Slot& s = slotOf(key);
            if (s.key == UINT64_MAX) {
                s.key = key;
                usedSlots++;
            }
            // At counts 0, 15, 30 the latest block is full or absent, so a new one goes to the
            // head of the chain.
            if (s.count % BlockSets == 0) {
                Block b = {};
                b.next = s.first;
                s.first = blocks.count;
                blocks.append(b);
            }
            blocks[s.first].sets[s.count % BlockSets] = id;
            s.count++;
        }
}

bool FoundSets::holdsAll(uint32_t set, const uint64_t* a, const uint64_t* b, uint32_t size) const {
    if (starts[set + 1] - starts[set] < size) return false;
    uint32_t inside = 0;
    for (const uint32_t* m = begin(set); m < end(set); m++)
        if (((a[wordOf(*m)] | b[wordOf(*m)]) >> (*m & 63)) & 1) inside++;
    return inside == size;
}

bool FoundSets::containsUnion(const uint64_t* a, const uint64_t* b, uint32_t words, uint32_t size) {
    if (size > largestSize || size == 0) return false;
    query.clear();
    uint32_t rarest = None, signature = 0;
    for (uint32_t k = 0; k < words && query.count < size; k++)
        for (uint64_t w = a[k] | b[k]; w; w &= w - 1) {
            uint32_t p = k * 64 + lowestBit(w);
            if (holding[p] == 0) return false;
            if (rarest == None || largeCount[p] < largeCount[rarest]) rarest = p;
            query.append(p);
            signature |= signatureBit(p);
        }
    // The caller's size is that of the union, unless a member no set holds cut the count short.
    assert(query.count == size);
    // The member passed the holding test, so some set has it; a single member has no pair to look
    // up.
    if (size == 1) return true;
    for (uint32_t o = largeLatest[rarest]; o != None; o = largeOccurrences[o].next)
        if (holdsAll(largeOccurrences[o].set, a, b, size)) return true;
    if (size > PairedSize) return false;
    const Slot* best = nullptr;
    for (uint32_t i = 0; i < query.count; i++)
        for (uint32_t j = i + 1; j < query.count; j++) {
            const Slot& s = slotOf(uint64_t(query[i]) << 32 | query[j]);
            // An empty slot means no small set holds this pair, and the large sets were ruled out
            // above.
            if (s.key == UINT64_MAX) return false;
            if (!best || s.count < best->count) best = &s;
        }
    // A count of 15 gives 14 % 15 + 1 = 15 entries, a count of 16 gives 1.
    uint32_t used = (best->count - 1) % BlockSets + 1;  // in the latest block
    for (uint32_t k = best->first; k != None; k = blocks[k].next, used = BlockSets) {
        const Block& block = blocks[k];
        for (uint32_t i = 0; i < used; i++) {
            uint32_t set = block.sets[i];
            // Positions 3 and 35 share a signature bit, so a match still needs the member check.
            if ((signature & ~signatures[set]) == 0 && holdsAll(set, a, b, size)) return true;
        }
    }
    return false;
}

void FoundSets::releaseIndex() {
    holding = GrowableArray<uint32_t>();
    signatures = GrowableArray<uint32_t>();
    slots = GrowableArray<Slot>();
    usedSlots = 0;
    blocks = GrowableArray<Block>();
    largeOccurrences = GrowableArray<Occurrence>();
    largeLatest = GrowableArray<uint32_t>();
    largeCount = GrowableArray<uint32_t>();
    query = GrowableArray<uint32_t>();
    members.shrinkToFit();
    starts.shrinkToFit();
}
