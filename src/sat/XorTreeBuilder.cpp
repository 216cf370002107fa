#include <sys/mman.h>

#include <cassert>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "report/Messages.h"
#include "sat/XorTreeBuilder.h"
#include "util/Memory.h"

// Greedy construction of the XOR tree. Working records W stand for the current
// sets; the index I holds one record per distinct non-empty intersection of two
// records of W, with the number of such pairs. Records of I wait in size buckets
// until their size is the largest one left, then in multiplicity buckets ordered
// by the number of records of W that contain them.
//
// A record's elements are a bit set over the element range of the whole build,
// so that intersections, subset tests and content comparisons work on words.
// Each record of W holds a slot; the pair table maps two slots to the record of
// I where they meet, so that a pair leaves without an intersection or a lookup.

namespace {

struct SubsetRecord;

struct Bucket {
    SubsetRecord* first;
};

// Its bit set of the builder's word count is stored right behind it.
struct SubsetRecord {
    uint64_t hash;  // of the bit set; kept for records of I only
    uint32_t size;  // number of elements
    uint32_t id;    // position in the builder's record list and tallies, never 0
    uint32_t slot;  // for records of W: its row in the pair table
    uint32_t age;   // for records of W: its rank in W's order, on the sparse path
    XorTreeNode* node;
    Bucket* bucket;  // the bucket that holds it, if any
    SubsetRecord* prev;
    SubsetRecord* next;

    uint64_t* bits() { return reinterpret_cast<uint64_t*>(this + 1); }
    const uint64_t* bits() const { return reinterpret_cast<const uint64_t*>(this + 1); }
};
static_assert(sizeof(SubsetRecord) % alignof(uint64_t) == 0, "bit set follows the record aligned");

// What the pairs of W need of the record of I where they meet, by record id and
// packed, so that counting and releasing pairs seldom reads a record.
struct Tally {
    uint32_t size;   // of the record
    uint32_t pairs;  // pairs of W that meet exactly there; 0 while out of use
    uint32_t lost;   // pairs lost in this replacement, not yet subtracted; 0 between replacements
};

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

uint64_t mixWord(uint64_t h, uint64_t word) {
    h = (h ^ word) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}

uint64_t hashWords(const uint64_t* bits, uint32_t words) {
    uint64_t h = words;
    if (words == 2) {
        h = mixWord(mixWord(h, bits[0]), bits[1]);
    } else {
        for (uint32_t i = 0; i < words; i++) h = mixWord(h, bits[i]);
    }
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 32);
}

uint32_t countBits(const uint64_t* bits, uint32_t words) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < words; i++) n += static_cast<uint32_t>(__builtin_popcountll(bits[i]));
    return n;
}

// The bit set operations take the one- and two-word sets that most families
// have without a loop.
bool equalWords(const uint64_t* a, const uint64_t* b, uint32_t words) {
    if (words == 1) return a[0] == b[0];
    if (words == 2) return a[0] == b[0] && a[1] == b[1];
    for (uint32_t i = 0; i < words; i++)
        if (a[i] != b[i]) return false;
    return true;
}

bool disjoint(const uint64_t* a, const uint64_t* b, uint32_t words) {
    if (words == 1) return !(a[0] & b[0]);
    if (words == 2) return !((a[0] & b[0]) | (a[1] & b[1]));
    for (uint32_t i = 0; i < words; i++)
        if (a[i] & b[i]) return false;
    return true;
}

bool isSubset(const uint64_t* a, const uint64_t* b, uint32_t words) {
    if (words == 1) return !(a[0] & ~b[0]);
    if (words == 2) return !((a[0] & ~b[0]) | (a[1] & ~b[1]));
    for (uint32_t i = 0; i < words; i++)
        if (a[i] & ~b[i]) return false;
    return true;
}

// out = a & b; true when it is not empty.
bool intersect(const uint64_t* a, const uint64_t* b, uint64_t* out, uint32_t words) {
    if (words == 1) return (out[0] = a[0] & b[0]) != 0;
    if (words == 2) {
        out[0] = a[0] & b[0];
        out[1] = a[1] & b[1];
        return (out[0] | out[1]) != 0;
    }
    uint64_t any = 0;
    for (uint32_t i = 0; i < words; i++) any |= out[i] = a[i] & b[i];
    return any != 0;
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
// at most half full. A slot holds a record id and the low half of its hash (its
// home and a first filter); the contents are compared in the builder's packed
// copies by id, which are denser than the records. A record whose pair count
// falls to 0 during a replacement stays until the replacement ends, out of
// every bucket, so that a new pair can revive it; then it is erased.
class SubsetIndex {
public:
    SubsetIndex(uint32_t wordCount, uint32_t expected, const GrowableArray<uint64_t>& packedBits)
        : words(wordCount), contents(packedBits) {
        uint32_t size = 64;
        while (size < expected && size < (1u << 30)) size *= 2;
        resize(size);
    }

    // The slot of the record with these contents, or the empty slot where it belongs.
    uint32_t probe(const uint64_t* bits, uint64_t hash) const {
        uint32_t tag = static_cast<uint32_t>(hash);
        for (uint32_t i = tag & mask;; i = (i + 1) & mask) {
            const Slot& s = slots[i];
            if (!s.id) return i;
            if (s.tag == tag && equalWords(contents.data + static_cast<uint64_t>(s.id) * words, bits, words))
                return i;
        }
    }
    // The id held in the slot, 0 for an empty one.
    uint32_t at(uint32_t slot) const { return slots[slot].id; }
    // Fills an empty slot found by probe; room() must have been called before the probe.
    void fill(uint32_t slot, uint32_t id, uint64_t hash) {
        slots[slot] = Slot{static_cast<uint32_t>(hash), id};
        used++;
    }
    void room() {
        if (2 * (used + 1) > slots.count) resize(2 * slots.count);
    }
    uint32_t capacity() const { return slots.count; }
    // There are no tombstones: erasing shifts the rest of the probe run back, so
    // a run never holds an empty slot.
    void erase(uint32_t id, uint64_t hash);

private:
    struct Slot {
        uint32_t tag;  // the low half of the hash
        uint32_t id;   // 0 for an empty slot
    };
    GrowableArray<Slot> slots;
    uint32_t mask = 0;
    uint32_t used = 0;
    uint32_t words;
    const GrowableArray<uint64_t>& contents;  // words per id, by id

    void resize(uint32_t size);
};

void SubsetIndex::erase(uint32_t id, uint64_t hash) {
    uint32_t hole = probe(contents.data + static_cast<uint64_t>(id) * words, hash);
    assert(slots[hole].id == id);
    for (uint32_t i = (hole + 1) & mask; slots[i].id; i = (i + 1) & mask) {
        uint32_t home = slots[i].tag & mask;
        // The entry stays when its home lies cyclically in (hole, i].
        bool stays = hole <= i ? hole < home && home <= i : hole < home || home <= i;
        if (stays) continue;
        slots[hole] = slots[i];
        hole = i;
    }
    slots[hole].id = 0;
    used--;
}

void SubsetIndex::resize(uint32_t size) {
    GrowableArray<Slot> old;
    old.swap(slots);
    slots.reserve(size);
    for (uint32_t i = 0; i < size; i++) slots.append(Slot{0, 0});
    mask = size - 1;
    for (const Slot& s : old) {
        if (!s.id) continue;
        uint32_t i = s.tag & mask;
        while (slots[i].id) i = (i + 1) & mask;
        slots[i] = s;
    }
}

// The pair table: n by n record ids of 16 bits (half the bytes and cache
// traffic of 32), for builds whose ids fit; the builder drops the table when
// they do not. Its block is mapped apart from the heap: blocks of this size
// freed after each build would otherwise stay in the heap and spread it. Fresh
// pages read as zero. Huge pages, where the system grants them, spare a large
// table most of its page faults and page walks.
class PairTable {
public:
    static const size_t HugeTable = 4u << 20;  // bytes from which huge pages are asked for
    static const uint32_t Largest = 0xFFFF;    // the largest id an entry holds

    PairTable() = default;
    PairTable(const PairTable&) = delete;
    PairTable& operator=(const PairTable&) = delete;
    ~PairTable() { release(); }

    bool active() const { return entries != nullptr; }
    void allocate(uint32_t size) {
        n = size;
        bytes = sizeof(uint16_t) * n * n;
        void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) onMemoryExhausted();
#ifdef MADV_HUGEPAGE
        // Advice only: a refusal changes nothing. A small table stays in the cache anyway.
        if (bytes >= HugeTable) madvise(block, bytes, MADV_HUGEPAGE);
#endif
        entries = static_cast<uint16_t*>(block);
    }
    void release() {
        if (entries) munmap(entries, bytes);
        entries = nullptr;
    }
    uint32_t at(uint32_t row, uint32_t col) const { return entries[static_cast<uint64_t>(row) * n + col]; }
    void set(uint32_t row, uint32_t col, uint32_t id) {
        assert(id <= Largest);
        entries[static_cast<uint64_t>(row) * n + col] = static_cast<uint16_t>(id);
    }

private:
    uint16_t* entries = nullptr;
    size_t bytes = 0;
    uint32_t n = 0;
};

// Greedy replacement over W. Between steps every record of I has a positive pair
// count and sits in its bucket; W's records occupy distinct slots below n.
class XorTreeBuilder {
public:
    XorTreeBuilder(const GrowableArray<ElementList*>& sets, uint32_t wordCount);
    ~XorTreeBuilder();
    XorTreeNode* build(XorTreePath path);

private:
    const GrowableArray<ElementList*>& sets;
    uint32_t words;                        // bit set length of every record
    GrowableArray<SubsetRecord*> working;  // W; null = removed during a step
    GrowableArray<Bucket> sizeBuckets;     // B[0..M]
    GrowableArray<Bucket> multiplicity;    // C[0..n]
    // The contents of every record of I by id, words apiece, for the index.
    GrowableArray<uint64_t> packedBits;
    SubsetIndex index;
    GrowableArray<SubsetRecord*> records;  // every record by id, owned; [0] unused
    GrowableArray<SubsetRecord*> spare;    // deleted records for reuse
    GrowableArray<uint64_t> scratch;       // words of the intersection at hand
    uint32_t workingSize = 0;              // w
    // The pair table, n by n over slots: the id of the record where two records
    // of W meet, 0 for none, in the row of the one that joined W later (its
    // row is written when it joins, so no column is ever written), or in
    // either row when both are input sets (the scan fills both). Inactive when
    // n is too large for it or from the first id above its entries' range;
    // pairs are then looked up by content.
    PairTable pairs;
    uint32_t slots = 0;                    // n
    // The slot of each record of W, in W's order, which is the order they
    // joined W: the input sets still in W come first, inputsLeft of them.
    GrowableArray<uint32_t> workingSlots;
    uint32_t inputsLeft = 0;
    GrowableArray<uint32_t> freeSlots;
    GrowableArray<uint64_t> bitsBySlot;    // a copy of each slot's bit set, packed
    GrowableArray<uint64_t> outside;       // elements of a leaving record outside s
    GrowableArray<Tally> tally;       // by record id; meaningful for records of I
    GrowableArray<uint32_t> touched;  // ids with lost pairs in this replacement
    GrowableArray<SubsetRecord*> outOfUse;  // records of I whose count fell to 0 in this replacement
    // By position of W during a replacement: the id of the record where the
    // record there meets s, when a released pair showed it; Unseen when it met no
    // leaving record (so it does not meet s), Unknown when it must be looked up.
    GrowableArray<uint32_t> meets;
    GrowableArray<uint32_t> deferred;  // pairs that met inside s, by position, not yet lost
    static const uint32_t Unseen = 0, Unknown = UINT32_MAX;

    // The sparse path, for families where few pairs meet: W's records by age
    // (their order in W; null once gone), each with the records it meets in age
    // order, and the holders of each element; lists of gone records are left
    // in place and skipped. meets is then by age. Both kinds of list are chained
    // through one pool of links.
    struct Link {
        uint32_t age;   // the neighbour, or the holder
        uint32_t id;    // the record where the two meet; unused for holders
        uint32_t next;  // None at the end
    };
    struct Chain {
        uint32_t first, last;
    };
    static const uint32_t None = UINT32_MAX;
    bool sparse = false;
    uint32_t inWorking = 0;  // |W|
    GrowableArray<SubsetRecord*> byAge;
    GrowableArray<Link> links;
    GrowableArray<Chain> neighbours;  // by age
    GrowableArray<Chain> holders;     // by element
    GrowableArray<uint32_t> partners;

    SubsetRecord* newRecord();
    void deleteRecord(SubsetRecord* r) { spare.append(r); }
    uint32_t pairOf(uint32_t earlier, uint32_t later) {
        if (later < inputsLeft) return pairs.at(workingSlots[earlier], workingSlots[later]);
        return pairs.at(workingSlots[later], workingSlots[earlier]);
    }
    void mirrorPairs();
    uint64_t* slotBits(uint32_t slot) { return bitsBySlot.data + static_cast<uint64_t>(slot) * words; }
    bool intersectIntoScratch(const SubsetRecord* a, const SubsetRecord* b);
    uint32_t countPair();
    void addPair(uint32_t id);
    void releasePair(SubsetRecord* r);
    void losePair(uint32_t id);
    void scanDense();
    void scanSparse();
    bool sparseIsCheaper() const;
    bool refill();
    void chain(GrowableArray<Chain>& lists, uint32_t list, uint32_t age, uint32_t id);
    void hangUnder(SubsetRecord* r, SubsetRecord* s);
    void subtractLost();
#ifndef NDEBUG
    uint64_t countedPairs() const;
    uint64_t pairsMeeting() const;
#endif
    void replaceBy(SubsetRecord* s, const SubsetRecord* q);
    void replaceSparse(SubsetRecord* s);
    XorTreeNode* finish();
};

// Above this many sets the pair table would pass 16 MiB.
const uint32_t PairTableLimit = 2896;

XorTreeBuilder::XorTreeBuilder(const GrowableArray<ElementList*>& inputSets, uint32_t wordCount)
    : sets(inputSets), words(wordCount), index(wordCount, 8 * inputSets.count, packedBits), scratch(wordCount) {
    for (uint32_t i = 0; i < words; i++) {
        scratch.append(0);
        outside.append(0);
        packedBits.append(0);
    }
    records.append(nullptr);
    tally.append(Tally{0, 0, 0});
}

XorTreeBuilder::~XorTreeBuilder() {
    for (SubsetRecord* r : working)
        if (r) delete r->node;
    for (SubsetRecord* r : byAge)
        if (r) delete r->node;
    for (SubsetRecord* r : records) std::free(r);
}

// A record with an empty bit set, no node, pair count 1 and no bucket.
SubsetRecord* XorTreeBuilder::newRecord() {
    SubsetRecord* r;
    uint32_t id;
    if (spare.count) {
        r = spare.pop();
        id = r->id;
    } else {
        r = static_cast<SubsetRecord*>(reallocOrDie(nullptr, sizeof(SubsetRecord) + sizeof(uint64_t) * words));
        id = records.count;
        // The lookup by content takes over from the table, even within a step:
        // without the table, the steps compute what the table would have held.
        if (id > PairTable::Largest) pairs.release();
        records.append(r);
        for (uint32_t i = 0; i < words; i++) packedBits.append(0);
        tally.append(Tally{0, 0, 0});
    }
    new (r) SubsetRecord{0, 0, id, 0, 0, nullptr, nullptr, nullptr, nullptr};
    tally[id].pairs = 1;
    std::memset(r->bits(), 0, sizeof(uint64_t) * words);
    return r;
}

bool XorTreeBuilder::intersectIntoScratch(const SubsetRecord* a, const SubsetRecord* b) {
    return intersect(a->bits(), b->bits(), scratch.data, words);
}

// One more pair meets exactly in record id, a record of I that waits in a size bucket
// (new pairs are smaller than the working size); one out of use is revived as
// if new.
void XorTreeBuilder::addPair(uint32_t id) {
    if (tally[id].pairs++ == 0) pushFront(sizeBuckets[tally[id].size], records[id]);
}

// One more pair of W meets exactly in the non-empty scratch; returns the id of
// its record.
uint32_t XorTreeBuilder::countPair() {
    uint64_t hash = hashWords(scratch.data, words);
    index.room();
    uint32_t slot = index.probe(scratch.data, hash);
    if (uint32_t found = index.at(slot)) {
        addPair(found);
        return found;
    }
    SubsetRecord* r = newRecord();
    std::memcpy(r->bits(), scratch.data, sizeof(uint64_t) * words);
    std::memcpy(packedBits.data + static_cast<uint64_t>(r->id) * words, scratch.data, sizeof(uint64_t) * words);
    r->hash = hash;
    r->size = countBits(scratch.data, words);
    tally[r->id].size = r->size;
    pushFront(sizeBuckets[r->size], r);
    index.fill(slot, r->id, hash);
    return r->id;
}

// One pair of W that met exactly in r is gone. A record of the working size
// moves down a multiplicity bucket each time its count leaves a triangular
// number; one that loses its last pair leaves its bucket and stays in I until
// the replacement ends.
void XorTreeBuilder::releasePair(SubsetRecord* r) {
    uint32_t& pairs = tally[r->id].pairs;
    assert(pairs > 0);  // every pair of W is counted
    if (pairs == 1) {
        unlink(r);
        pairs = 0;
        outOfUse.append(r);
        return;
    }
    if (r->size == workingSize) {
        uint32_t m = multiplicityOf(pairs);
        if (static_cast<uint64_t>(m) * (m - 1) == 2ull * pairs) {
            unlink(r);
            pushFront(multiplicity[m - 1], r);
        }
    }
    pairs--;
}

// A pair whose record is smaller than the working size: its place does not
// depend on its count, so the pairs it loses in one replacement are subtracted
// together, at the end of the releases.
void XorTreeBuilder::losePair(uint32_t id) {
    if (tally[id].lost++ == 0) touched.append(id);
}

// Every pair of input sets in order, by bit sets.
void XorTreeBuilder::scanDense() {
    uint32_t n = working.count;
    for (uint32_t i = 0; i < n; i++) {
        const uint64_t* x = slotBits(i);
        for (uint32_t j = i + 1; j < n; j++) {
            uint32_t id = intersect(x, slotBits(j), scratch.data, words) ? countPair() : 0;
            if (pairs.active()) pairs.set(i, j, id);
        }
    }
    mirrorPairs();
}

// Copies the rows' entries right of the diagonal to their mirror places, in
// blocks that stay in the cache.
void XorTreeBuilder::mirrorPairs() {
    if (!pairs.active()) return;
    const uint32_t Block = 64;
    for (uint32_t i0 = 0; i0 < slots; i0 += Block)
        for (uint32_t j0 = i0; j0 < slots; j0 += Block)
            for (uint32_t i = i0; i < i0 + Block && i < slots; i++)
                for (uint32_t j = j0 > i ? j0 : i + 1; j < j0 + Block && j < slots; j++) pairs.set(j, i, pairs.at(i, j));
}

void XorTreeBuilder::chain(GrowableArray<Chain>& lists, uint32_t list, uint32_t age, uint32_t id) {
    uint32_t k = links.count;
    links.append(Link{age, id, None});
    Chain& c = lists[list];
    if (c.last == None) c.first = k;
    else links[c.last].next = k;
    c.last = k;
}

// The pairs that share an element, in the same order, found through the
// holders of each element; each pair that meets joins both neighbour lists.
void XorTreeBuilder::scanSparse() {
    uint32_t n = working.count;
    for (uint32_t e = 0; e < words * 64; e++) holders.append(Chain{None, None});
    for (uint32_t k = 0; k < n; k++) {
        for (uint32_t e : *sets[k]) chain(holders, e, k, 0);
        byAge.append(working[k]);
        working[k]->age = k;
        neighbours.append(Chain{None, None});
        meets.append(Unseen);
    }
    GrowableArray<uint32_t> seen;
    for (uint32_t k = 0; k < n; k++) seen.append(UINT32_MAX);
    for (uint32_t i = 0; i < n; i++) {
        partners.clear();
        for (uint32_t e : *sets[i])
            for (uint32_t k = holders[e].first; k != None; k = links[k].next) {
                uint32_t j = links[k].age;
                if (j > i && seen[j] != i) {
                    seen[j] = i;
                    partners.append(j);
                }
            }
        partners.sort(compareUnsigned);
        for (uint32_t j : partners) {
            intersectIntoScratch(working[i], working[j]);
            uint32_t id = countPair();
            chain(neighbours, i, j, id);
            chain(neighbours, j, i, id);
        }
    }
    partners.clear();
}

// The sparse scan visits every pair of holders of each element; the dense one
// intersects every pair of sets word by word.
bool XorTreeBuilder::sparseIsCheaper() const {
    GrowableArray<uint32_t> holders;
    for (uint32_t e = 0; e < words * 64; e++) holders.append(0);
    for (const ElementList* s : sets)
        for (uint32_t e : *s) holders[e]++;
    uint64_t visits = 0;
    for (uint32_t h : holders) visits += static_cast<uint64_t>(h) * h;
    uint64_t n = sets.count;
    return visits < n * n * words;
}

#ifndef NDEBUG
// For the check after the scan: the pairs that the records of I count (the input
// sets hold ids 1 to n, the records of I the rest), and the pairs of input sets
// that meet, by bit sets.
uint64_t XorTreeBuilder::countedPairs() const {
    uint64_t n = 0;
    for (uint32_t id = sets.count + 1; id < tally.count; id++) n += tally[id].pairs;
    return n;
}

uint64_t XorTreeBuilder::pairsMeeting() const {
    uint64_t n = 0;
    for (uint32_t i = 0; i < sets.count; i++)
        for (uint32_t j = i + 1; j < sets.count; j++)
            if (!disjoint(records[i + 1]->bits(), records[j + 1]->bits(), words)) n++;
    return n;
}
#endif

// Moves the largest waiting subsets into the multiplicity buckets; false when none is left.
bool XorTreeBuilder::refill() {
    while (workingSize > 0 && !sizeBuckets[workingSize].first) workingSize--;
    if (workingSize == 0) return false;
    uint32_t top = multiplicity.count - 1;
    for (SubsetRecord* r = sizeBuckets[workingSize].first; r;) {
        SubsetRecord* next = r->next;
        uint32_t m = multiplicityOf(tally[r->id].pairs);
        if (m > top) m = top;
        unlink(r);
        pushFront(multiplicity[m], r);
        r = next;
    }
    return true;
}

// r contains s: it becomes a child of s's node, or, equal to s, gives it its sets.
void XorTreeBuilder::hangUnder(SubsetRecord* r, SubsetRecord* s) {
    if (r->size == s->size) {
        s->node->setIds.appendAll(r->node->setIds);
        delete r->node;
    } else {
        appendDifference(r->bits(), s->bits(), words, r->node->elements);
        s->node->children.append(r->node);
    }
}

void XorTreeBuilder::subtractLost() {
    for (uint32_t id : touched) {
        Tally& t = tally[id];
        assert(t.pairs >= t.lost);  // every pair of W is counted
        t.pairs -= t.lost;
        t.lost = 0;
        if (t.pairs == 0) {
            unlink(records[id]);
            outOfUse.append(records[id]);
        }
    }
    touched.clear();
}

// replaceBy on the sparse path: the records that contain s are found among the
// holders of its first element, the pairs of each along its neighbour list, and
// s meets only records that a leaving record met.
void XorTreeBuilder::replaceSparse(SubsetRecord* s) {
    uint32_t first = 0;
    while (!s->bits()[first / 64]) first += 64;
    first += static_cast<uint32_t>(__builtin_ctzll(s->bits()[first / 64]));
    for (uint32_t c = holders[first].first; c != None; c = links[c].next) {
        SubsetRecord* r = byAge[links[c].age];
        if (!r || !isSubset(s->bits(), r->bits(), words)) continue;
        hangUnder(r, s);
        byAge[r->age] = nullptr;
        inWorking--;
        for (uint32_t w = 0; w < words; w++) outside[w] = r->bits()[w] & ~s->bits()[w];
        for (uint32_t k = neighbours[r->age].first; k != None; k = links[k].next) {
            const Link& nb = links[k];
            const SubsetRecord* other = byAge[nb.age];
            if (!other) continue;
            if (tally[nb.id].size == workingSize) releasePair(records[nb.id]);
            else losePair(nb.id);
            uint32_t& meet = meets[nb.age];
            if (meet == Unseen) partners.append(nb.age);
            if (meet == Unseen || meet == Unknown)
                meet = disjoint(outside.data, other->bits(), words) ? nb.id : Unknown;
        }
        deleteRecord(r);
    }
    subtractLost();
    uint32_t age = byAge.count;
    s->age = age;
    byAge.append(s);
    inWorking++;
    neighbours.append(Chain{None, None});
    meets.append(Unseen);
    partners.sort(compareUnsigned);
    for (uint32_t p : partners) {
        uint32_t id = meets[p];
        meets[p] = Unseen;
        SubsetRecord* other = byAge[p];
        if (!other) continue;
        if (id == Unknown) {
            if (!intersectIntoScratch(s, other)) continue;
            id = countPair();
        } else {
            addPair(id);
        }
        chain(neighbours, p, age, id);
        chain(neighbours, age, p, id);
    }
    partners.clear();
    for (uint32_t w = 0; w < words; w++)
        for (uint64_t b = s->bits()[w]; b; b &= b - 1)
            chain(holders, w * 64 + static_cast<uint32_t>(__builtin_ctzll(b)), age, 0);
}

// Every record of W that contains s is hung under s's node and leaves W,
// releasing its pairs in W's order; then s meets each record that stays.
// q is the record of I with s's elements.
void XorTreeBuilder::replaceBy(SubsetRecord* s, const SubsetRecord* q) {
    uint32_t count = working.count;
    uint32_t first = UINT32_MAX;  // the position of the first record that contains s, with the table
    for (uint32_t i = 0; i < count; i++) {
        SubsetRecord* r = working[i];
        if (!r) continue;
        // Two records that contain s meet exactly in s: no pair of W meets in more.
        if (first != UINT32_MAX ? pairOf(first, i) != q->id : !isSubset(s->bits(), slotBits(r->slot), words))
            continue;
        if (pairs.active() && first == UINT32_MAX) first = i;
        hangUnder(r, s);
        working[i] = nullptr;
        // r contains s, so s meets another record within where r meets it, and
        // exactly there when the other record misses r's elements outside s.
        for (uint32_t w = 0; w < words; w++) outside[w] = r->bits()[w] & ~s->bits()[w];
        for (uint32_t k = 0; k < count; k++) {
            if (!working[k]) continue;
            uint32_t id;
            if (pairs.active()) {
                id = k < i || k < inputsLeft ? pairs.at(r->slot, workingSlots[k]) : pairs.at(workingSlots[k], r->slot);
                if (!id) continue;
                if (id != q->id && disjoint(outside.data, slotBits(workingSlots[k]), words)) {
                    // The pair meets where s meets the other record, smaller
                    // than s: counted against that record, subtracted once.
                    meets[k] = id;
                    deferred[k]++;
                    continue;
                }
                if (meets[k] == Unseen) meets[k] = Unknown;
            } else {
                // Without the table a pair that meets inside s, where s meets the
                // other record, is counted against that record and looked up once.
                const uint64_t* y = slotBits(workingSlots[k]);
                uint64_t any = 0, out = 0, missing = 0;
                for (uint32_t w = 0; w < words; w++) {
                    any |= scratch[w] = r->bits()[w] & y[w];
                    out |= outside[w] & y[w];
                    missing |= s->bits()[w] & ~y[w];
                }
                if (!any) continue;
                if (!out && missing) {
                    deferred[k]++;
                    continue;
                }
                id = index.at(index.probe(scratch.data, hashWords(scratch.data, words)));
            }
            if (tally[id].size == workingSize) releasePair(records[id]);
            else losePair(id);
        }
        freeSlots.append(r->slot);
        deleteRecord(r);
    }
    for (uint32_t k = 0; k < count; k++) {
        if (!deferred[k]) continue;
        uint32_t id = meets[k];
        if (!pairs.active()) {
            intersectIntoScratch(s, working[k]);
            id = index.at(index.probe(scratch.data, hashWords(scratch.data, words)));
        }
        if (tally[id].lost == 0) touched.append(id);
        tally[id].lost += deferred[k];
        meets[k] = id;
        deferred[k] = 0;
    }
    subtractLost();
    uint32_t kept = 0, inputsKept = 0;
    for (uint32_t k = 0; k < count; k++)
        if (working[k]) {
            if (k < inputsLeft) inputsKept++;
            working[kept] = working[k];
            workingSlots[kept] = workingSlots[k];
            meets[kept++] = meets[k];
        }
    for (uint32_t k = kept; k < count; k++) meets[k] = Unseen;
    working.truncate(kept);
    workingSlots.truncate(kept);
    inputsLeft = inputsKept;
    assert(freeSlots.count > 0);  // at least two records contained s
    s->slot = freeSlots.pop();
    std::memcpy(slotBits(s->slot), s->bits(), sizeof(uint64_t) * words);
    for (uint32_t k = 0; k < kept; k++) {
        uint32_t id = meets[k];
        meets[k] = Unseen;
        // Without the table, a record unseen may still meet s.
        if (id == Unknown || (id == Unseen && !pairs.active())) {
            id = intersectIntoScratch(s, working[k]) ? countPair() : 0;
        } else if (id != Unseen) {
            addPair(id);
        }
        if (pairs.active()) pairs.set(s->slot, workingSlots[k], id);
    }
    working.append(s);
    workingSlots.append(s->slot);
}

XorTreeNode* XorTreeBuilder::build(XorTreePath path) {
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
        r->slot = k;
        working.append(r);
        if (r->size > largest) largest = r->size;
    }
    sizeBuckets.reserve(largest + 1);
    for (uint32_t i = 0; i <= largest; i++) sizeBuckets.append(Bucket{nullptr});
    multiplicity.reserve(n + 1);
    for (uint32_t i = 0; i <= n; i++) multiplicity.append(Bucket{nullptr});
    inWorking = n;
    sparse = path == XorTreePath::Sparse || (path == XorTreePath::Chosen && sparseIsCheaper());
    if (sparse) {
        scanSparse();
        working.clear();  // byAge stands for W
    } else {
        slots = n;
        inputsLeft = n;
        bitsBySlot.reserve(n * words);
        for (uint32_t k = 0; k < n; k++) {
            workingSlots.append(k);
            meets.append(Unseen);
            deferred.append(0);
            for (uint32_t i = 0; i < words; i++) bitsBySlot.append(working[k]->bits()[i]);
        }
        if (path == XorTreePath::PairTable || (path == XorTreePath::Chosen && n <= PairTableLimit)) {
            // The scan writes every entry off the diagonal, which is never read.
            assert(n <= 65535);
            pairs.allocate(n);
        }
        scanDense();
    }
    assert(countedPairs() == pairsMeeting());
    workingSize = largest;
    uint32_t c = 0;
    while (inWorking > 1) {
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
        // The pairs that meet exactly in q are those of the m records that contain
        // it, since no pair meets in more than the working size: m(m-1)/2 of them,
        // all released as the m records leave.
        uint64_t meetInQ = tally[q->id].pairs;
        uint32_t before = inWorking;
        if (sparse) {
            replaceSparse(s);
        } else {
            replaceBy(s, q);
            inWorking = working.count;
        }
        uint64_t m = before + 1 - inWorking;
        assert(m >= 2 && 2 * meetInQ == m * (m - 1) && tally[q->id].pairs == 0);
        (void)meetInQ;
        (void)m;
        for (SubsetRecord* r : outOfUse)
            if (tally[r->id].pairs == 0) {
                index.erase(r->id, r->hash);
                deleteRecord(r);
            }
        outOfUse.clear();
    }
    if (sparse) {
        for (SubsetRecord*& r : byAge)
            if (r) {
                working.append(r);
                r = nullptr;
            }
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

XorTreeNode* buildXorTree(const GrowableArray<ElementList*>& sets, XorTreePath path) {
    uint32_t range = 0;
    for (const ElementList* s : sets)
        for (uint32_t e : *s)
            if (e >= range) range = e + 1;
    XorTreeBuilder builder(sets, range ? (range + 63) / 64 : 1);
    return builder.build(path);
}

static void measureNode(const XorTreeNode& node, uint32_t depth, XorTreeWeights& w) {
    depth += node.elements.count;
    w.nodes++;
    w.optimised += node.elements.count;
    w.nonOptimised += node.setIds.count * depth;
    for (const XorTreeNode* child : node.children) measureNode(*child, depth, w);
}

XorTreeWeights measureXorTree(const XorTreeNode& root) {
    XorTreeWeights w{0, 0, 0};
    measureNode(root, 0, w);
    return w;
}
