// The tree builder as it was before the pair table and the sparse path: every
// intersection computed on bit sets and looked up by content. Kept for the
// benchmark and the tests, which check that the product builds the same trees.

#include <cassert>
#include <cmath>
#include <cstring>
#include <new>

#include "ReferenceXorTreeBuilder.h"
#include "util/Memory.h"

// Greedy construction of the XOR tree. Working records W stand for the current
// sets; the index I holds one record per distinct non-empty intersection of two
// records of W, with the number of such pairs. Records of I wait in size buckets
// until their size is the largest one left, then in multiplicity buckets ordered
// by the number of records of W that contain them.
//
// A record's elements are a bit set over the element range of the whole build,
// so that intersections, subset tests and content comparisons work on words.

namespace {

struct SubsetRecord;

struct Bucket {
    SubsetRecord* first;
};

// Its bit set of the builder's word count is stored right behind it.
struct SubsetRecord {
    uint64_t hash;  // of the bit set; kept for records of I only
    uint32_t size;  // number of elements
    uint32_t pairCount;
    XorTreeNode* node;
    Bucket* bucket;  // the bucket that holds it, if any
    SubsetRecord* prev;
    SubsetRecord* next;

    uint64_t* bits() { return reinterpret_cast<uint64_t*>(this + 1); }
    const uint64_t* bits() const { return reinterpret_cast<const uint64_t*>(this + 1); }
};
static_assert(sizeof(SubsetRecord) % alignof(uint64_t) == 0, "bit set follows the record aligned");

void pushFront(Bucket& b, SubsetRecord* r) {
    r->bucket = &b;
    r->prev = nullptr;
    r->next = b.first;
    if (b.first) b.first->prev = r;
    b.first = r;
}

void unlink(SubsetRecord* r) {
    if (!r->bucket) return;
    if (r->prev) r->prev->next = r->next;
    else r->bucket->first = r->next;
    if (r->next) r->next->prev = r->prev;
    r->bucket = nullptr;
    r->prev = r->next = nullptr;
}

uint32_t isqrt(uint64_t x) {
    uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<double>(x)));
    while (r * r > x) r--;
    while ((r + 1) * (r + 1) <= x) r++;
    return static_cast<uint32_t>(r);
}

// The multiplicity bucket of a record of the working size: m records that meet
// pairwise in it give m(m-1)/2 pairs.
uint32_t multiplicityOf(uint32_t pairCount) { return isqrt(2ull * pairCount) + 1; }

uint64_t hashWords(const uint64_t* bits, uint32_t words) {
    uint64_t h = words;
    for (uint32_t i = 0; i < words; i++) {
        h = (h ^ bits[i]) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    }
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 32);
}

uint32_t countBits(const uint64_t* bits, uint32_t words) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < words; i++) n += static_cast<uint32_t>(__builtin_popcountll(bits[i]));
    return n;
}

bool equalWords(const uint64_t* a, const uint64_t* b, uint32_t words) {
    for (uint32_t i = 0; i < words; i++)
        if (a[i] != b[i]) return false;
    return true;
}

bool isSubset(const uint64_t* a, const uint64_t* b, uint32_t words) {
    for (uint32_t i = 0; i < words; i++)
        if (a[i] & ~b[i]) return false;
    return true;
}

// Appends the elements of a that are not in b (b may be null), ascending.
void appendDifference(const uint64_t* a, const uint64_t* b, uint32_t words, ElementList& out) {
    for (uint32_t i = 0; i < words; i++) {
        uint64_t w = b ? a[i] & ~b[i] : a[i];
        while (w) {
            out.append(i * 64 + static_cast<uint32_t>(__builtin_ctzll(w)));
            w &= w - 1;
        }
    }
}

// The index I: open addressing with linear probing over a power-of-two table,
// at most half full. There are no tombstones: erasing shifts the rest of the
// probe run back, so a run never holds an empty slot.
class SubsetIndex {
public:
    SubsetIndex(uint32_t wordCount, uint32_t expected) : words(wordCount) {
        uint32_t size = 64;
        while (size < expected && size < (1u << 30)) size *= 2;
        resize(size);
    }

    // The slot of the record with these contents, or the empty slot where it belongs.
    uint32_t probe(const uint64_t* bits, uint64_t hash) const {
        for (uint32_t i = static_cast<uint32_t>(hash) & mask;; i = (i + 1) & mask) {
            const Slot& s = slots[i];
            if (!s.record) return i;
            if (s.hash == hash && equalWords(s.record->bits(), bits, words)) return i;
        }
    }
    SubsetRecord* at(uint32_t slot) const { return slots[slot].record; }
    // Fills an empty slot found by probe; room() must have been called before the probe.
    void fill(uint32_t slot, SubsetRecord* r) {
        slots[slot] = Slot{r->hash, r};
        used++;
    }
    void room() {
        if (2 * (used + 1) > slots.count) resize(2 * slots.count);
    }
    void erase(uint32_t slot);
    uint32_t capacity() const { return slots.count; }

private:
    struct Slot {
        uint64_t hash;
        SubsetRecord* record;  // null for an empty slot
    };
    GrowableArray<Slot> slots;
    uint32_t mask = 0;
    uint32_t used = 0;
    uint32_t words;

    void resize(uint32_t size);
};

void SubsetIndex::erase(uint32_t slot) {
    uint32_t hole = slot;
    for (uint32_t i = (hole + 1) & mask; slots[i].record; i = (i + 1) & mask) {
        uint32_t home = static_cast<uint32_t>(slots[i].hash) & mask;
        // The entry stays when its home lies cyclically in (hole, i].
        bool stays = hole <= i ? hole < home && home <= i : hole < home || home <= i;
        if (stays) continue;
        slots[hole] = slots[i];
        hole = i;
    }
    slots[hole].record = nullptr;
    used--;
}

void SubsetIndex::resize(uint32_t size) {
    GrowableArray<Slot> old;
    old.swap(slots);
    slots.reserve(size);
    for (uint32_t i = 0; i < size; i++) slots.append(Slot{0, nullptr});
    mask = size - 1;
    for (const Slot& s : old) {
        if (!s.record) continue;
        uint32_t i = static_cast<uint32_t>(s.hash) & mask;
        while (slots[i].record) i = (i + 1) & mask;
        slots[i] = s;
    }
}

class XorTreeBuilder {
public:
    XorTreeBuilder(const GrowableArray<ElementList*>& sets, uint32_t wordCount);
    ~XorTreeBuilder();
    XorTreeNode* build();

private:
    const GrowableArray<ElementList*>& sets;
    uint32_t words;                        // bit set length of every record
    GrowableArray<SubsetRecord*> working;  // W, owned; null = removed during a step
    GrowableArray<Bucket> sizeBuckets;     // B[0..M]
    GrowableArray<Bucket> multiplicity;    // C[0..n]
    SubsetIndex index;                     // records owned
    GrowableArray<SubsetRecord*> spare;    // deleted records for reuse, owned
    GrowableArray<uint64_t> scratch;       // words of the intersection at hand
    uint32_t workingSize = 0;              // w
    // Per position of W during one replacement (n entries): how many released
    // pairs met in the record's intersection with the new subset (0 between
    // replacements), and the record of that intersection once they are released.
    GrowableArray<uint32_t> deferred;
    GrowableArray<SubsetRecord*> shared;
    GrowableArray<SubsetRecord*> retired;  // deleted during a replacement, owned

    SubsetRecord* newRecord();
    void deleteRecord(SubsetRecord* r) { spare.append(r); }
    bool intersectIntoScratch(const SubsetRecord* a, const SubsetRecord* b);
    void countPair();
    void releasePair();
    SubsetRecord* releaseDeferred(uint32_t k);
    bool refill();
    void replaceBy(SubsetRecord* s);
    XorTreeNode* finish();
};

XorTreeBuilder::XorTreeBuilder(const GrowableArray<ElementList*>& inputSets, uint32_t wordCount)
    : sets(inputSets), words(wordCount), index(wordCount, 8 * inputSets.count), scratch(wordCount) {
    for (uint32_t i = 0; i < words; i++) scratch.append(0);
}

XorTreeBuilder::~XorTreeBuilder() {
    for (SubsetRecord* r : working) {
        if (!r) continue;
        delete r->node;
        std::free(r);
    }
    for (uint32_t i = 0; i < index.capacity(); i++) std::free(index.at(i));
    for (SubsetRecord* r : spare) std::free(r);
    for (SubsetRecord* r : retired) std::free(r);
}

// A record with an empty bit set, no node, pair count 1 and no bucket.
SubsetRecord* XorTreeBuilder::newRecord() {
    SubsetRecord* r = spare.count ? spare.pop()
                                  : static_cast<SubsetRecord*>(
                                        reallocOrDie(nullptr, sizeof(SubsetRecord) + sizeof(uint64_t) * words));
    new (r) SubsetRecord{0, 0, 1, nullptr, nullptr, nullptr, nullptr};
    std::memset(r->bits(), 0, sizeof(uint64_t) * words);
    return r;
}

bool XorTreeBuilder::intersectIntoScratch(const SubsetRecord* a, const SubsetRecord* b) {
    const uint64_t* x = a->bits();
    const uint64_t* y = b->bits();
    uint64_t any = 0;
    for (uint32_t i = 0; i < words; i++) any |= scratch[i] = x[i] & y[i];
    return any != 0;
}

// One more pair of W meets exactly in the non-empty scratch.
void XorTreeBuilder::countPair() {
    uint64_t hash = hashWords(scratch.data, words);
    index.room();
    uint32_t slot = index.probe(scratch.data, hash);
    if (SubsetRecord* found = index.at(slot)) {
        found->pairCount++;
        return;
    }
    SubsetRecord* r = newRecord();
    std::memcpy(r->bits(), scratch.data, sizeof(uint64_t) * words);
    r->hash = hash;
    r->size = countBits(scratch.data, words);
    pushFront(sizeBuckets[r->size], r);
    index.fill(slot, r);
}

// One pair of W that met exactly in the non-empty scratch is gone.
void XorTreeBuilder::releasePair() {
    uint32_t slot = index.probe(scratch.data, hashWords(scratch.data, words));
    SubsetRecord* r = index.at(slot);
    assert(r);  // every pair of W is counted
    if (!r) return;
    if (r->pairCount == 1) {
        unlink(r);
        index.erase(slot);
        deleteRecord(r);
        return;
    }
    if (r->size == workingSize) {
        uint32_t m = multiplicityOf(r->pairCount);
        if (static_cast<uint64_t>(m) * (m - 1) == 2ull * r->pairCount) {
            unlink(r);
            pushFront(multiplicity[m - 1], r);
        }
    }
    r->pairCount--;
}

// k pairs of W that met exactly in the non-empty scratch, a subset smaller than
// the working size, are gone: such a record waits in a size bucket, where its
// count does not decide its place, so its pairs may be released in any order.
// Returns the record if it stays; a deleted one is kept out of reuse until the
// replacement ends, with pair count 0.
SubsetRecord* XorTreeBuilder::releaseDeferred(uint32_t k) {
    uint32_t slot = index.probe(scratch.data, hashWords(scratch.data, words));
    SubsetRecord* r = index.at(slot);
    assert(r && r->pairCount >= k && r->size < workingSize);  // every pair of W is counted
    if (!r) return nullptr;
    if (r->pairCount > k) {
        r->pairCount -= k;
        return r;
    }
    unlink(r);
    index.erase(slot);
    r->pairCount = 0;
    retired.append(r);
    return nullptr;
}

// Moves the largest waiting subsets into the multiplicity buckets; false when none is left.
bool XorTreeBuilder::refill() {
    while (workingSize > 0 && !sizeBuckets[workingSize].first) workingSize--;
    if (workingSize == 0) return false;
    uint32_t top = multiplicity.count - 1;
    for (SubsetRecord* r = sizeBuckets[workingSize].first; r;) {
        SubsetRecord* next = r->next;
        uint32_t m = multiplicityOf(r->pairCount);
        if (m > top) m = top;
        unlink(r);
        pushFront(multiplicity[m], r);
        r = next;
    }
    return true;
}

// Every record of W that contains s is hung under s's node and leaves W.
//
// A record r2 of W that does not contain s mostly meets a leaving record r just
// where it meets s. Such a pair is not looked up on its own: it is counted
// against r2, and once every leaving record is done, the intersection of r2 and
// s loses all of r2's pairs at once and, if it stays, gains the pair of r2 and s
// without a second lookup. Those intersections are smaller than the working
// size, so the order of their releases does not matter; all releases still come
// before the first new pair, so a subset that loses its last pair is made anew.
void XorTreeBuilder::replaceBy(SubsetRecord* s) {
    XorTreeNode* parent = s->node;
    uint32_t count = working.count;
    for (uint32_t i = 0; i < count; i++) {
        SubsetRecord* r = working[i];
        if (!r || !isSubset(s->bits(), r->bits(), words)) continue;
        if (r->size == s->size) {
            parent->setIds.appendAll(r->node->setIds);
            delete r->node;
        } else {
            appendDifference(r->bits(), s->bits(), words, r->node->elements);
            parent->children.append(r->node);
        }
        for (uint32_t k = 0; k < count; k++) {
            if (k == i || !working[k] || !intersectIntoScratch(r, working[k])) continue;
            // A pair that meets within s but not in all of s: working[k] stays.
            uint64_t outside = 0, missing = 0;
            for (uint32_t w = 0; w < words; w++) {
                outside |= scratch[w] & ~s->bits()[w];
                missing |= s->bits()[w] & ~scratch[w];
            }
            if (!outside && missing) deferred[k]++;
            else releasePair();
        }
        working[i] = nullptr;
        deleteRecord(r);
    }
    uint32_t kept = 0;
    for (uint32_t k = 0; k < count; k++) {
        if (!working[k]) continue;
        SubsetRecord* meet = nullptr;
        if (deferred[k]) {
            intersectIntoScratch(s, working[k]);
            meet = releaseDeferred(deferred[k]);
            deferred[k] = 0;
        }
        working[kept] = working[k];
        shared[kept++] = meet;
    }
    working.truncate(kept);
    for (uint32_t k = 0; k < kept; k++) {
        if (shared[k] && shared[k]->pairCount) shared[k]->pairCount++;
        else if (intersectIntoScratch(s, working[k])) countPair();
    }
    working.append(s);
    spare.appendAll(retired);
    retired.clear();
}

XorTreeNode* XorTreeBuilder::build() {
    uint32_t n = sets.count;
    if (n == 0) return new XorTreeNode();
    uint32_t largest = 0;
    for (uint32_t k = 0; k < n; k++) {
        SubsetRecord* r = newRecord();
        for (uint32_t e : *sets[k]) r->bits()[e / 64] |= 1ull << (e % 64);
        r->size = countBits(r->bits(), words);
        assert(r->size >= 2 && r->size == sets[k]->count);  // distinct elements, two or more
        r->node = new XorTreeNode();
        r->node->setIds.append(k);
        working.append(r);
        if (r->size > largest) largest = r->size;
    }
    sizeBuckets.reserve(largest + 1);
    for (uint32_t i = 0; i <= largest; i++) sizeBuckets.append(Bucket{nullptr});
    multiplicity.reserve(n + 1);
    for (uint32_t i = 0; i <= n; i++) multiplicity.append(Bucket{nullptr});
    deferred.reserve(n);
    shared.reserve(n);
    for (uint32_t i = 0; i < n; i++) {
        deferred.append(0);
        shared.append(nullptr);
    }

    for (uint32_t i = 0; i < n; i++)
        for (uint32_t j = i + 1; j < n; j++)
            if (intersectIntoScratch(working[i], working[j])) countPair();

    workingSize = largest;
    uint32_t c = 0;
    while (working.count > 1) {
        while (c > 0 && !multiplicity[c].first) c--;
        if (c == 0) {
            if (!refill()) break;
            c = n;
            while (c > 0 && !multiplicity[c].first) c--;
        }
        const SubsetRecord* q = multiplicity[c].first;
        SubsetRecord* s = newRecord();
        std::memcpy(s->bits(), q->bits(), sizeof(uint64_t) * words);
        s->size = q->size;
        s->node = new XorTreeNode();
        replaceBy(s);
    }
    return finish();
}

XorTreeNode* XorTreeBuilder::finish() {
    if (working.count > 1) {
        // Nothing is shared any more: everything hangs under one node.
        XorTreeNode* common = new XorTreeNode();
        for (SubsetRecord* r : working) {
            if (r->size == 0) {
                common->setIds.appendAll(r->node->setIds);
                common->children.appendAll(r->node->children);
                r->node->children.clear();
                delete r->node;
            } else {
                appendDifference(r->bits(), nullptr, words, r->node->elements);
                common->children.append(r->node);
            }
            deleteRecord(r);
        }
        working.clear();
        SubsetRecord* r = newRecord();
        r->node = common;
        working.append(r);
    }
    SubsetRecord* r = working[0];
    working.clear();
    XorTreeNode* root;
    if (r->size == 0) {
        root = r->node;
    } else if (r->node->children.count == 1 && r->node->setIds.count == 0) {
        appendDifference(r->bits(), nullptr, words, r->node->children[0]->elements);
        root = r->node;
    } else {
        root = new XorTreeNode();
        appendDifference(r->bits(), nullptr, words, r->node->elements);
        root->children.append(r->node);
    }
    deleteRecord(r);
    return root;
}

}  // namespace

XorTreeNode* buildXorTreeReference(const GrowableArray<ElementList*>& sets) {
    uint32_t range = 0;
    for (const ElementList* s : sets)
        for (uint32_t e : *s)
            if (e >= range) range = e + 1;
    XorTreeBuilder builder(sets, range ? (range + 63) / 64 : 1);
    return builder.build();
}
