#include <sys/mman.h>
#ifdef __SSE4_2__
#include <nmmintrin.h>
#endif

#include <atomic>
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
// A record is an id, never 0, and what the builder keeps by id in plain
// arrays: its elements as a bit set over the element range of the whole build
// (so that intersections, subset tests and content comparisons work on words),
// its pair count, size and links in a bucket. Only the records of W have a tree node,
// held where W holds the record. Each record of W holds a slot; the pair table
// maps two slots to the record of I where they meet, so that a pair leaves
// without an intersection or a lookup.

namespace {

// A record's place in the doubly linked list of its bucket, by id; 0 ends a list.
struct BucketLink {
    uint32_t prev, next;
    uint32_t bucket;  // NoBucket when the record is in none
};
const uint32_t NoBucket = UINT32_MAX;

// A record of W with its node, which it owns.
struct Member {
    uint32_t id;    // 0 once gone
    uint32_t slot;  // its row in the pair table, on the dense path
    XorTreeNode* node;
};

uint32_t isqrt(uint64_t x) {
    uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<double>(x)));
    while (r * r > x) r--;
    while ((r + 1) * (r + 1) <= x) r++;
    return static_cast<uint32_t>(r);
}

// The multiplicity bucket of a record of the working size: m records that meet
// pairwise in it give m(m-1)/2 pairs.
uint32_t multiplicityOf(uint32_t pairCount) { return isqrt(2ull * pairCount) + 1; }

// A bit set's hash; the index takes its low half. Where the machine has the
// CRC instruction (the x86-64-v2 baseline) the hash is its checksum of the
// words, which costs less than multiplying, once per pair of the scan; the
// hash decides no choice of the builder, only where records lie in the index.
#ifdef __SSE4_2__
uint64_t hashWords(const uint64_t* bits, uint32_t words) {
    uint64_t h = words;
    if (words == 2) return _mm_crc32_u64(_mm_crc32_u64(h, bits[0]), bits[1]);
    for (uint32_t i = 0; i < words; i++) h = _mm_crc32_u64(h, bits[i]);
    return h;
}
#else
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
#endif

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

// A slot of the index: a record id and the low half of its hash.
struct IndexSlot {
    uint32_t tag;  // the low half of the hash
    uint32_t id;   // 0 for an empty slot
};

// The arrays that grow with a build's records, kept for the next build while
// builds run one at a time (one search thread). Builds in a row then reuse the
// same memory: otherwise each one grows its arrays again, and the allocator
// gives the memory back to the system between builds, to be faulted in again
// page by page. A build that ends while others run leaves nothing, so that idle
// threads hold no arrays; one that finds the set taken allocates its own. An
// array above KeptBytes is freed with its build.
struct KeptArrays {
    GrowableArray<uint64_t> bits, bitsBySlot;
    GrowableArray<uint32_t> pairCount, recordSize, lost, spare, buckets, meets, deferred, outOfUse, freeSlots;
    GrowableArray<uint8_t> inMultiplicity;
    GrowableArray<BucketLink> bucketLinks;
    GrowableArray<Member> working;
    GrowableArray<IndexSlot> slots, retiredSlots;
    uint16_t* tableBlock = nullptr;  // a pair table's mapped block, of tableBytes
    size_t tableBytes = 0;
};
KeptArrays keptArrays;
std::atomic<bool> keptArraysTaken{false};
std::atomic<uint32_t> buildsRunning{0};
const size_t KeptBytes = 4u << 20;

// The kept set for one build, or null while another build has it; the build
// counts as running until returnKeptArrays.
KeptArrays* takeKeptArrays() {
    buildsRunning.fetch_add(1, std::memory_order_relaxed);
    return keptArraysTaken.exchange(true, std::memory_order_acquire) ? nullptr : &keptArrays;
}

void returnKeptArrays(KeptArrays* kept) {
    if (kept) keptArraysTaken.store(false, std::memory_order_release);
    buildsRunning.fetch_sub(1, std::memory_order_relaxed);
}

// Takes the kept array, empty, for this build.
template <class T>
void borrow(GrowableArray<T>& mine, GrowableArray<T>& from) {
    mine.swap(from);
    mine.clear();
}

// Leaves the array to the next build, unless it is too large to keep or other
// builds run.
template <class T>
void giveBack(GrowableArray<T>& mine, GrowableArray<T>& to) {
    bool alone = buildsRunning.load(std::memory_order_relaxed) == 1;
    if (alone && sizeof(T) * static_cast<size_t>(mine.capacity) <= KeptBytes) mine.swap(to);
}

template <class T>
void trade(bool take, GrowableArray<T>& mine, GrowableArray<T>& kept) {
    if (take) borrow(mine, kept);
    else giveBack(mine, kept);
}

// The index I: open addressing with linear probing over a power-of-two table,
// at most half full. A slot holds a record id and the low half of its hash (its
// home and a first filter); the contents are compared in the builder's bit sets
// by id, and the hash of an erased record is computed again. A record whose pair count
// falls to 0 during a replacement stays until the replacement ends, out of
// every bucket, so that a new pair can revive it; then it is erased.
class SubsetIndex {
public:
    // Takes its slots from kept, unless null.
    SubsetIndex(uint32_t wordCount, uint32_t expected, const GrowableArray<uint64_t>& packedBits, KeptArrays* keptSet)
        : words(wordCount), contents(packedBits), kept(keptSet) {
        if (kept) {
            borrow(slots, kept->slots);
            borrow(retired, kept->retiredSlots);
        }
        uint32_t size = 64;
        while (size < expected && size < (1u << 30)) size *= 2;
        resize(size);
    }

    ~SubsetIndex() {
        if (kept) {
            giveBack(slots, kept->slots);
            giveBack(retired, kept->retiredSlots);
        }
    }
    SubsetIndex(const SubsetIndex&) = delete;
    SubsetIndex& operator=(const SubsetIndex&) = delete;

    // The slot of the record with these contents, or the empty slot where it belongs.
    uint32_t probe(const uint64_t* bits, uint64_t hash) const { return probeWidth(bits, hash, words); }
    // The same with the word count given, as a constant for the common widths.
    uint32_t probeWidth(const uint64_t* bits, uint64_t hash, uint32_t width) const {
        uint32_t tag = static_cast<uint32_t>(hash);
        for (uint32_t i = tag & mask;; i = (i + 1) & mask) {
            const IndexSlot& s = slots[i];
            if (!s.id) return i;
            if (s.tag == tag && equalWords(contents.data + static_cast<uint64_t>(s.id) * width, bits, width))
                return i;
        }
    }
    // The id held in the slot, 0 for an empty one.
    uint32_t at(uint32_t slot) const { return slots[slot].id; }
    // Fills an empty slot found by probe; room() must have been called before the probe.
    void fill(uint32_t slot, uint32_t id, uint64_t hash) {
        slots[slot] = IndexSlot{static_cast<uint32_t>(hash), id};
        used++;
    }
    void room() {
        if (2 * (used + 1) > slots.count) resize(2 * slots.count);
    }
    uint32_t capacity() const { return slots.count; }
    // There are no tombstones: erasing shifts the rest of the probe run back, so
    // a run never holds an empty slot.
    void erase(uint32_t id);

private:
    GrowableArray<IndexSlot> slots;
    GrowableArray<IndexSlot> retired;  // with kept arrays: the slots before the last resize, for the next one
    uint32_t mask = 0;
    uint32_t used = 0;
    uint32_t words;
    const GrowableArray<uint64_t>& contents;  // words per id, by id
    KeptArrays* kept;

    void resize(uint32_t size);
};

void SubsetIndex::erase(uint32_t id) {
    const uint64_t* bits = contents.data + static_cast<uint64_t>(id) * words;
    uint32_t hole = probe(bits, hashWords(bits, words));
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
    retired.swap(slots);
    slots.clear();
    slots.reserve(size);
    for (uint32_t i = 0; i < size; i++) slots.append(IndexSlot{0, 0});
    mask = size - 1;
    for (const IndexSlot& s : retired) {
        if (!s.id) continue;
        uint32_t i = s.tag & mask;
        while (slots[i].id) i = (i + 1) & mask;
        slots[i] = s;
    }
    // Old slots that will not be kept go at once: each concurrent build has its
    // own, and a large index would hold them for the rest of the build.
    if (!kept || sizeof(IndexSlot) * static_cast<size_t>(retired.capacity) > KeptBytes)
        GrowableArray<IndexSlot>().swap(retired);
}

// The pair table: n by n record ids of 16 bits (half the bytes and cache
// traffic of 32), for builds whose ids fit; the builder drops the table when
// they do not. Its block is mapped apart from the heap: blocks of this size
// freed after each build would otherwise stay in the heap and spread it. The
// kept arrays may hold a block for the next build: the scan writes every entry
// that is ever read, so a block is never cleared. Huge pages, where the system
// grants them, spare a large table most of its page faults and page walks.
//
// At most InFlight builds of all threads hold a table at once; the others
// take the lookup path, which builds the same tree, so that the search
// threads together hold at most InFlight tables instead of one each. A single
// build always gets its table.
class PairTable {
public:
    static const size_t HugeTable = 4u << 20;  // bytes from which huge pages are asked for
    static const uint32_t InFlight = 5;        // tables at once in the process
    static const uint32_t Largest = 0xFFFF;    // the largest id an entry holds

    PairTable() = default;
    PairTable(const PairTable&) = delete;
    PairTable& operator=(const PairTable&) = delete;
    ~PairTable() { release(); }

    bool active() const { return entries != nullptr; }
    // A table of size by size, in the block of kept when it is large enough
    // (kept may be null); false, with none made, when limited and InFlight
    // tables are live. release() leaves the block to kept while builds run alone.
    bool allocate(uint32_t size, bool limited, KeptArrays* keptSet) {
        if (!claim(limited)) return false;
        n = size;
        bytes = sizeof(uint16_t) * n * n;
        kept = keptSet;
        if (kept && kept->tableBlock) {
            if (kept->tableBytes >= bytes) {
                entries = kept->tableBlock;
                bytes = kept->tableBytes;
                kept->tableBlock = nullptr;
#ifndef NDEBUG
                std::memset(entries, 0xFF, bytes);  // an entry read before it is written shows
#endif
                return true;
            }
            munmap(kept->tableBlock, kept->tableBytes);
            kept->tableBlock = nullptr;
        }
        void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) onMemoryExhausted();
#ifdef MADV_HUGEPAGE
        // Advice only: a refusal changes nothing. A small table stays in the cache anyway.
        if (bytes >= HugeTable) madvise(block, bytes, MADV_HUGEPAGE);
#endif
        entries = static_cast<uint16_t*>(block);
        return true;
    }
    void release() {
        if (!entries) return;
        bool alone = buildsRunning.load(std::memory_order_relaxed) == 1;
        if (kept && alone && !kept->tableBlock) {
            kept->tableBlock = entries;
            kept->tableBytes = bytes;
        } else {
            munmap(entries, bytes);
        }
        live.fetch_sub(1, std::memory_order_relaxed);
        entries = nullptr;
    }
    uint32_t at(uint32_t row, uint32_t col) const { return entries[static_cast<uint64_t>(row) * n + col]; }
    const uint16_t* row(uint32_t r) const { return entries + static_cast<uint64_t>(r) * n; }
    void set(uint32_t row, uint32_t col, uint32_t id) {
        assert(id <= Largest);
        entries[static_cast<uint64_t>(row) * n + col] = static_cast<uint16_t>(id);
    }

private:
    uint16_t* entries = nullptr;
    size_t bytes = 0;
    uint32_t n = 0;
    KeptArrays* kept = nullptr;

    static std::atomic<uint32_t> live;  // tables of every builder
    static bool claim(bool limited) {
        uint32_t now = live.load(std::memory_order_relaxed);
        do {
            if (limited && now >= InFlight) return false;
        } while (!live.compare_exchange_weak(now, now + 1, std::memory_order_relaxed));
        return true;
    }
};

std::atomic<uint32_t> PairTable::live{0};

// Greedy replacement over W. Between steps every record of I has a positive pair
// count and sits in its bucket; W's records occupy distinct slots below n.
class XorTreeBuilder {
public:
    // The builder takes its arrays from kept, unless null, and leaves them there.
    XorTreeBuilder(const GrowableArray<ElementList*>& sets, uint32_t wordCount, KeptArrays* kept);
    ~XorTreeBuilder();
    XorTreeNode* build(XorTreePath path);

private:
    const GrowableArray<ElementList*>& sets;
    KeptArrays* kept;
    uint32_t words;                        // bit set length of every record
    GrowableArray<Member> working;         // W; id 0 = removed during a step
    // The first record of each bucket, 0 for none: the size buckets B[0..M],
    // then the multiplicity buckets C[0..n] from multiplicityBase.
    GrowableArray<uint32_t> buckets;
    uint32_t multiplicityBase = 0;
    // The records by id, [0] unused: their bit sets, words apiece, also the
    // contents the index compares; their tallies, meaningful for records of I;
    // their links in the buckets.
    GrowableArray<uint64_t> bits;
    // What the pairs of W need of the record of I where they meet, each in an
    // array of its own so that the loops that count and release pairs read
    // few cache lines: the number of pairs that meet exactly there (0 while out
    // of use), its size, and, while the pair table is active, whether it waits
    // in a multiplicity bucket (then its size is the working size), or else
    // the pairs lost in this replacement, not yet subtracted (0 between
    // replacements). Each path keeps only the array it reads.
    GrowableArray<uint32_t> pairCount;
    GrowableArray<uint32_t> recordSize;
    GrowableArray<uint8_t> inMultiplicity;
    GrowableArray<uint32_t> lost;
    GrowableArray<BucketLink> bucketLinks;
    SubsetIndex index;
    GrowableArray<uint32_t> spare;         // deleted ids for reuse
    GrowableArray<uint64_t> scratch;       // words of the intersection at hand
    uint32_t workingSize = 0;              // w
    // The pair table, n by n over slots: the id of the record where two records
    // of W meet, 0 for none, in the row of the one that joined W later (its
    // row is written when it joins, so no column is ever written), or in
    // either row when both are input sets (the scan fills both). Inactive when
    // n is too large for it, when other builds hold as many tables as may be
    // live, or from the first id above its entries' range; pairs are then
    // looked up by content.
    PairTable pairs;
    uint32_t slots = 0;                    // n
    // W's order is the order its records joined W: the input sets still in W
    // come first, inputsLeft of them.
    uint32_t inputsLeft = 0;
    GrowableArray<uint32_t> freeSlots;
    GrowableArray<uint64_t> bitsBySlot;    // a copy of each slot's bit set, packed
    GrowableArray<uint64_t> outside;       // elements of a leaving record outside s
    GrowableArray<uint32_t> touched;  // ids with lost pairs in this replacement
    GrowableArray<uint32_t> outOfUse;  // records of I whose count fell to 0 in this replacement
    // By position of W during a replacement: the id of the record where the
    // record there meets s, when a released pair showed it; Unseen when it met no
    // leaving record (so it does not meet s), Unknown when it must be looked up.
    GrowableArray<uint32_t> meets;
    GrowableArray<uint32_t> deferred;  // pairs that met inside s, by position, not yet lost
    static const uint32_t Unseen = 0, Unknown = UINT32_MAX;

    // The sparse path, for families where few pairs meet: W's records by age
    // (their order in W; id 0 once gone), each with the records it meets in age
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
    GrowableArray<Member> byAge;
    GrowableArray<Link> links;
    GrowableArray<Chain> neighbours;  // by age
    GrowableArray<Chain> holders;     // by element
    GrowableArray<uint32_t> partners;

    uint32_t newRecord();
    void deleteRecord(uint32_t id) { spare.append(id); }
    // Valid until the next newRecord.
    uint64_t* bitsOf(uint32_t id) { return bits.data + static_cast<uint64_t>(id) * words; }
    const uint64_t* bitsOf(uint32_t id) const { return bits.data + static_cast<uint64_t>(id) * words; }
    uint32_t sizeOf(uint32_t id) const { return recordSize[id]; }
    uint32_t multiplicityBucket(uint32_t m) const { return multiplicityBase + m; }
    void pushFront(uint32_t bucket, uint32_t id);
    void unlink(uint32_t id);
    uint32_t pairOf(uint32_t earlier, uint32_t later) {
        if (later < inputsLeft) return pairs.at(working[earlier].slot, working[later].slot);
        return pairs.at(working[later].slot, working[earlier].slot);
    }
    void mirrorPairs();
    uint64_t* slotBits(uint32_t slot) { return bitsBySlot.data + static_cast<uint64_t>(slot) * words; }
    bool intersectIntoScratch(uint32_t a, uint32_t b) { return intersect(bitsOf(a), bitsOf(b), scratch.data, words); }
    uint32_t countPair();
    uint32_t countPairWidth(uint32_t width);
    void addPair(uint32_t id);
    void releasePair(uint32_t id);
    void losePair(uint32_t id);
    void scanDense();
    void scanRows(uint32_t width);
    void scanSparse();
    bool sparseIsCheaper() const;
    bool refill();
    void chain(GrowableArray<Chain>& lists, uint32_t list, uint32_t age, uint32_t id);
    void hangUnder(const Member& r, const Member& s);
    void subtractLost();
#ifndef NDEBUG
    uint64_t countedPairs() const;
    uint64_t pairsMeeting() const;
#endif
    void replaceBy(Member& s, uint32_t q);
    uint32_t containing(uint32_t q) const;
    void replaceWithTable(Member& s, uint32_t q);
    void admit(Member& s, const uint64_t* sBits);
    void loseTablePair(uint32_t k, uint32_t id, bool inside);
    void loseRowPairs(const Member& r, uint32_t i, uint32_t width);
    void replaceSparse(Member& s);
    XorTreeNode* finish();
    void tradeArrays(bool take);
};

// Above this many sets the pair table would pass 16 MiB.
const uint32_t PairTableLimit = 2896;

XorTreeBuilder::XorTreeBuilder(const GrowableArray<ElementList*>& inputSets, uint32_t wordCount, KeptArrays* keptSet)
    : sets(inputSets),
      kept(keptSet),
      words(wordCount),
      index(wordCount, 8 * inputSets.count, bits, keptSet),
      scratch(wordCount) {
    if (kept) tradeArrays(true);
    for (uint32_t i = 0; i < words; i++) {
        scratch.append(0);
        outside.append(0);
        bits.append(0);
    }
    pairCount.append(0);
    recordSize.append(0);
    lost.append(0);
    bucketLinks.append(BucketLink{0, 0, NoBucket});
}

XorTreeBuilder::~XorTreeBuilder() {
    for (const Member& r : working)
        if (r.id) delete r.node;
    for (const Member& r : byAge)
        if (r.id) delete r.node;
    if (kept) tradeArrays(false);
}

// Takes the kept arrays for this build (take) or leaves them for the next.
void XorTreeBuilder::tradeArrays(bool take) {
    trade(take, bits, kept->bits);
    trade(take, bitsBySlot, kept->bitsBySlot);
    trade(take, pairCount, kept->pairCount);
    trade(take, recordSize, kept->recordSize);
    trade(take, lost, kept->lost);
    trade(take, spare, kept->spare);
    trade(take, buckets, kept->buckets);
    trade(take, meets, kept->meets);
    trade(take, deferred, kept->deferred);
    trade(take, outOfUse, kept->outOfUse);
    trade(take, freeSlots, kept->freeSlots);
    trade(take, inMultiplicity, kept->inMultiplicity);
    trade(take, bucketLinks, kept->bucketLinks);
    trade(take, working, kept->working);
}

// A record with an empty bit set and size 0, pair count 1 and no bucket.
uint32_t XorTreeBuilder::newRecord() {
    uint32_t id;
    if (spare.count) {
        id = spare.pop();
        std::memset(bitsOf(id), 0, sizeof(uint64_t) * words);
    } else {
        id = pairCount.count;
        // The lookup by content takes over from the table, even within a step:
        // without the table, the steps compute what the table would have held.
        if (id > PairTable::Largest && pairs.active()) {
            pairs.release();
            inMultiplicity.clear();
            for (uint32_t k = 0; k < id; k++) lost.append(0);
        }
        for (uint32_t i = 0; i < words; i++) bits.append(0);
        pairCount.append(0);
        recordSize.append(0);
        if (pairs.active()) inMultiplicity.append(0);
        else lost.append(0);
        bucketLinks.append(BucketLink{0, 0, NoBucket});
    }
    assert((pairs.active() || lost[id] == 0) && bucketLinks[id].bucket == NoBucket);
    recordSize[id] = 0;
    pairCount[id] = 1;
    return id;
}

void XorTreeBuilder::pushFront(uint32_t bucket, uint32_t id) {
    BucketLink& r = bucketLinks[id];
    uint32_t first = buckets[bucket];
    r.bucket = bucket;
    if (pairs.active()) inMultiplicity[id] = bucket >= multiplicityBase;
    r.prev = 0;
    r.next = first;
    if (first) bucketLinks[first].prev = id;
    buckets[bucket] = id;
}

void XorTreeBuilder::unlink(uint32_t id) {
    BucketLink& r = bucketLinks[id];
    if (r.bucket == NoBucket) return;
    if (r.prev) bucketLinks[r.prev].next = r.next;
    else buckets[r.bucket] = r.next;
    if (r.next) bucketLinks[r.next].prev = r.prev;
    r = BucketLink{0, 0, NoBucket};
    if (pairs.active()) inMultiplicity[id] = 0;
}

// One more pair meets exactly in record id, a record of I that waits in a size bucket
// (new pairs are smaller than the working size); one out of use is revived as
// if new.
void XorTreeBuilder::addPair(uint32_t id) {
    if (pairCount[id]++ == 0) pushFront(recordSize[id], id);
}

// One more pair of W meets exactly in the non-empty scratch, of width words;
// returns the id of its record.
inline uint32_t XorTreeBuilder::countPairWidth(uint32_t width) {
    uint64_t hash = hashWords(scratch.data, width);
    index.room();
    uint32_t slot = index.probeWidth(scratch.data, hash, width);
    if (uint32_t found = index.at(slot)) {
        addPair(found);
        return found;
    }
    uint32_t r = newRecord();
    std::memcpy(bitsOf(r), scratch.data, sizeof(uint64_t) * width);
    uint32_t size = countBits(scratch.data, width);
    recordSize[r] = size;
    pushFront(size, r);
    index.fill(slot, r, hash);
    return r;
}

uint32_t XorTreeBuilder::countPair() { return countPairWidth(words); }

// One pair of W that met exactly in record id is gone. A record of the working
// size moves down a multiplicity bucket each time its count leaves a triangular
// number; one that loses its last pair leaves its bucket and stays in I until
// the replacement ends.
void XorTreeBuilder::releasePair(uint32_t id) {
    uint32_t& pairs = pairCount[id];
    assert(pairs > 0);  // every pair of W is counted
    if (pairs == 1) {
        unlink(id);
        pairs = 0;
        outOfUse.append(id);
        return;
    }
    if (recordSize[id] == workingSize) {
        uint32_t m = multiplicityOf(pairs);
        if (static_cast<uint64_t>(m) * (m - 1) == 2ull * pairs) {
            unlink(id);
            pushFront(multiplicityBucket(m - 1), id);
        }
    }
    pairs--;
}

// A pair whose record is smaller than the working size: its place does not
// depend on its count, so the pairs it loses in one replacement are subtracted
// together, at the end of the releases.
void XorTreeBuilder::losePair(uint32_t id) {
    if (lost[id]++ == 0) touched.append(id);
}

// Every pair of input sets in order, by bit sets.
void XorTreeBuilder::scanDense() {
    if (words == 2) scanRows(2);
    else if (words == 1) scanRows(1);
    else scanRows(words);
    mirrorPairs();
}

// The scan with width words, passed as a constant for the common widths, so
// that the loop keeps no word count of its own to test.
inline void XorTreeBuilder::scanRows(uint32_t width) {
    uint32_t n = working.count;
    for (uint32_t i = 0; i < n; i++) {
        const uint64_t* x = bitsBySlot.data + static_cast<uint64_t>(i) * width;
        for (uint32_t j = i + 1; j < n; j++) {
            const uint64_t* y = bitsBySlot.data + static_cast<uint64_t>(j) * width;
            uint32_t id = intersect(x, y, scratch.data, width) ? countPairWidth(width) : 0;
            if (pairs.active()) pairs.set(i, j, id);
        }
    }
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
            intersectIntoScratch(working[i].id, working[j].id);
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
    for (uint32_t id = sets.count + 1; id < pairCount.count; id++) n += pairCount[id];
    return n;
}

uint64_t XorTreeBuilder::pairsMeeting() const {
    uint64_t n = 0;
    for (uint32_t i = 0; i < sets.count; i++)
        for (uint32_t j = i + 1; j < sets.count; j++)
            if (!disjoint(bitsOf(i + 1), bitsOf(j + 1), words)) n++;
    return n;
}
#endif

// Moves the largest waiting subsets into the multiplicity buckets; false when none is left.
bool XorTreeBuilder::refill() {
    while (workingSize > 0 && !buckets[workingSize]) workingSize--;
    if (workingSize == 0) return false;
    uint32_t top = sets.count;
    for (uint32_t r = buckets[workingSize]; r;) {
        uint32_t next = bucketLinks[r].next;
        uint32_t m = multiplicityOf(pairCount[r]);
        if (m > top) m = top;
        unlink(r);
        pushFront(multiplicityBucket(m), r);
        r = next;
    }
    return true;
}

// r contains s: it becomes a child of s's node, or, equal to s, gives it its sets.
void XorTreeBuilder::hangUnder(const Member& r, const Member& s) {
    if (sizeOf(r.id) == sizeOf(s.id)) {
        s.node->setIds.appendAll(r.node->setIds);
        delete r.node;
    } else {
        appendDifference(bitsOf(r.id), bitsOf(s.id), words, r.node->elements);
        s.node->children.append(r.node);
    }
}

void XorTreeBuilder::subtractLost() {
    for (uint32_t id : touched) {
        uint32_t& pairs = pairCount[id];
        assert(pairs >= lost[id]);  // every pair of W is counted
        pairs -= lost[id];
        lost[id] = 0;
        if (pairs == 0) {
            unlink(id);
            outOfUse.append(id);
        }
    }
    touched.clear();
}

// replaceBy on the sparse path: the records that contain s are found among the
// holders of its first element, the pairs of each along its neighbour list, and
// s meets only records that a leaving record met.
void XorTreeBuilder::replaceSparse(Member& s) {
    const uint64_t* sBits = bitsOf(s.id);  // no record is made before the new pairs
    uint32_t first = 0;
    while (!sBits[first / 64]) first += 64;
    first += static_cast<uint32_t>(__builtin_ctzll(sBits[first / 64]));
    for (uint32_t c = holders[first].first; c != None; c = links[c].next) {
        uint32_t age = links[c].age;
        const Member r = byAge[age];
        if (!r.id || !isSubset(sBits, bitsOf(r.id), words)) continue;
        hangUnder(r, s);
        byAge[age].id = 0;
        inWorking--;
        const uint64_t* rBits = bitsOf(r.id);
        for (uint32_t w = 0; w < words; w++) outside[w] = rBits[w] & ~sBits[w];
        for (uint32_t k = neighbours[age].first; k != None; k = links[k].next) {
            const Link& nb = links[k];
            uint32_t other = byAge[nb.age].id;
            if (!other) continue;
            if (recordSize[nb.id] == workingSize) releasePair(nb.id);
            else losePair(nb.id);
            uint32_t& meet = meets[nb.age];
            if (meet == Unseen) partners.append(nb.age);
            if (meet == Unseen || meet == Unknown)
                meet = disjoint(outside.data, bitsOf(other), words) ? nb.id : Unknown;
        }
        deleteRecord(r.id);
    }
    subtractLost();
    uint32_t age = byAge.count;
    byAge.append(s);
    inWorking++;
    neighbours.append(Chain{None, None});
    meets.append(Unseen);
    partners.sort(compareUnsigned);
    for (uint32_t p : partners) {
        uint32_t id = meets[p];
        meets[p] = Unseen;
        uint32_t other = byAge[p].id;
        if (!other) continue;
        if (id == Unknown) {
            if (!intersectIntoScratch(s.id, other)) continue;
            id = countPair();
        } else {
            addPair(id);
        }
        chain(neighbours, p, age, id);
        chain(neighbours, age, p, id);
    }
    partners.clear();
    for (uint32_t w = 0; w < words; w++)
        for (uint64_t b = bitsOf(s.id)[w]; b; b &= b - 1)
            chain(holders, w * 64 + static_cast<uint32_t>(__builtin_ctzll(b)), age, 0);
}

// A pair of a leaving record, read from the table, leaves W: one of the
// working size moves down its multiplicity bucket in W's order; a smaller one
// loses its pair at once, since its bucket does not depend on its count. Id 0
// (no meeting) counts down pairCount[0], which never reaches 0. The pair also
// tells where s meets the record at position k: exactly there when it meets
// the leaving record inside s (meets[k] is then set without a branch, as the
// outcome is hard to predict).
inline void XorTreeBuilder::loseTablePair(uint32_t k, uint32_t id, bool inside) {
    uint32_t m = meets[k];
    uint32_t met = 0u - static_cast<uint32_t>(id != 0);
    uint32_t within = 0u - static_cast<uint32_t>(inside);
    uint32_t unseen = 0u - static_cast<uint32_t>(m == Unseen);
    uint32_t otherwise = (Unknown & unseen) | (m & ~unseen);
    meets[k] = (((id & within) | (otherwise & ~within)) & met) | (m & ~met);
    assert(id == 0 || inMultiplicity[id] == (recordSize[id] == workingSize));
    if (inMultiplicity[id]) {
        releasePair(id);
    } else if (--pairCount[id] == 0) {
        unlink(id);
        outOfUse.append(id);
    }
}

// The pairs of the leaving record r, at position i, with the records of W;
// width is the number of words, passed as a constant for the common widths.
inline void XorTreeBuilder::loseRowPairs(const Member& r, uint32_t i, uint32_t width) {
    uint32_t count = working.count;
    const uint64_t* out = outside.data;
    const uint64_t* slotSets = bitsBySlot.data;
    // r's pairs with the records before it, and with input sets when r is
    // one, are in r's row; the others in the rows of the later records.
    const uint16_t* row = pairs.row(r.slot);
    uint32_t rowEnd = i > inputsLeft ? i : inputsLeft;
    if (rowEnd > count) rowEnd = count;
    for (uint32_t k = 0; k < rowEnd; k++) {
        const Member& o = working[k];
        if (!o.id) continue;
        loseTablePair(k, row[o.slot], disjoint(out, slotSets + static_cast<uint64_t>(o.slot) * width, width));
    }
    for (uint32_t k = rowEnd; k < count; k++) {
        const Member& o = working[k];
        if (!o.id) continue;
        loseTablePair(k, pairs.at(o.slot, r.slot), disjoint(out, slotSets + static_cast<uint64_t>(o.slot) * width, width));
    }
}

// The number of records of W that contain q, a record of the working size
// about to replace them: they meet pairwise exactly in q, and only they do.
uint32_t XorTreeBuilder::containing(uint32_t q) const {
    uint32_t m = multiplicityOf(pairCount[q]);
    assert(2ull * pairCount[q] == static_cast<uint64_t>(m) * (m - 1));
    return m;
}

// replaceBy with the pair table.
void XorTreeBuilder::replaceWithTable(Member& s, uint32_t q) {
    uint32_t count = working.count;
    uint32_t first = UINT32_MAX;  // the position of the first record that contains s
    const uint64_t* sBits = bitsOf(s.id);  // no record is made before the new pairs
    // The walk ends at the last record that contains s.
    uint32_t left = containing(q);
    pairCount[0] = UINT32_MAX;
    for (uint32_t i = 0; i < count && left; i++) {
        const Member r = working[i];
        if (!r.id) continue;
        // Two records that contain s meet exactly in s: no pair of W meets in more.
        if (first != UINT32_MAX ? pairOf(first, i) != q : !isSubset(sBits, slotBits(r.slot), words)) continue;
        left--;
        if (first == UINT32_MAX) first = i;
        hangUnder(r, s);
        working[i].id = 0;
        const uint64_t* rBits = slotBits(r.slot);
        for (uint32_t w = 0; w < words; w++) outside[w] = rBits[w] & ~sBits[w];
        if (words == 2) loseRowPairs(r, i, 2);
        else if (words == 1) loseRowPairs(r, i, 1);
        else loseRowPairs(r, i, words);
        freeSlots.append(r.slot);
        deleteRecord(r.id);
    }
    pairCount[0] = 0;
    admit(s, sBits);
}

// Every record of W that contains s is hung under s's node and leaves W,
// releasing its pairs in W's order; then s meets each record that stays.
// Without the pair table: each pair is found by its contents. q is the record
// of I whose elements s holds.
void XorTreeBuilder::replaceBy(Member& s, uint32_t q) {
    assert(!pairs.active());
    uint32_t count = working.count;
    const uint64_t* sBits = bitsOf(s.id);  // no record is made before the new pairs
    // The walk ends at the last record that contains s.
    uint32_t left = containing(q);
    for (uint32_t i = 0; i < count && left; i++) {
        const Member r = working[i];
        if (!r.id || !isSubset(sBits, slotBits(r.slot), words)) continue;
        left--;
        hangUnder(r, s);
        working[i].id = 0;
        // r contains s, so s meets another record within where r meets it, and
        // exactly there when the other record misses r's elements outside s: such
        // a pair is counted against that record and looked up once.
        const uint64_t* rBits = slotBits(r.slot);
        for (uint32_t w = 0; w < words; w++) outside[w] = rBits[w] & ~sBits[w];
        for (uint32_t k = 0; k < count; k++) {
            if (!working[k].id) continue;
            const uint64_t* y = slotBits(working[k].slot);
            uint64_t any = 0, out = 0, missing = 0;
            for (uint32_t w = 0; w < words; w++) {
                any |= scratch[w] = rBits[w] & y[w];
                out |= outside[w] & y[w];
                missing |= sBits[w] & ~y[w];
            }
            if (!any) continue;
            if (!out && missing) {
                deferred[k]++;
                continue;
            }
            uint32_t id = index.at(index.probe(scratch.data, hashWords(scratch.data, words)));
            if (recordSize[id] == workingSize) releasePair(id);
            else losePair(id);
        }
        freeSlots.append(r.slot);
        deleteRecord(r.id);
    }
    for (uint32_t k = 0; k < count; k++) {
        if (!deferred[k]) continue;
        intersect(sBits, slotBits(working[k].slot), scratch.data, words);
        uint32_t id = index.at(index.probe(scratch.data, hashWords(scratch.data, words)));
        if (lost[id] == 0) touched.append(id);
        lost[id] += deferred[k];
        meets[k] = id;
        deferred[k] = 0;
    }
    subtractLost();
    admit(s, sBits);
}

// After the leaving records are gone (id 0 in W), W closes up and s joins it at
// the end, in a free slot, with its pairs: where meets says it meets a record,
// or where the intersection lies when that is unknown.
void XorTreeBuilder::admit(Member& s, const uint64_t* sBits) {
    uint32_t count = working.count;
    uint32_t staying = 0, inputsStaying = 0;
    for (uint32_t k = 0; k < count; k++)
        if (working[k].id) {
            if (k < inputsLeft) inputsStaying++;
            working[staying] = working[k];
            meets[staying++] = meets[k];
        }
    for (uint32_t k = staying; k < count; k++) meets[k] = Unseen;
    working.truncate(staying);
    inputsLeft = inputsStaying;
    assert(freeSlots.count > 0);  // at least two records contained s
    s.slot = freeSlots.pop();
    std::memcpy(slotBits(s.slot), sBits, sizeof(uint64_t) * words);
    for (uint32_t k = 0; k < staying; k++) {
        uint32_t id = meets[k];
        meets[k] = Unseen;
        // Without the table, a record unseen may still meet s. (With it, the
        // table may go within this loop, when a new record passes its ids.)
        if (id == Unknown || (id == Unseen && !pairs.active())) {
            id = intersect(slotBits(s.slot), slotBits(working[k].slot), scratch.data, words) ? countPair() : 0;
        } else if (id != Unseen) {
            addPair(id);
        }
        if (pairs.active()) pairs.set(s.slot, working[k].slot, id);
    }
    working.append(s);
}

XorTreeNode* XorTreeBuilder::build(XorTreePath path) {
    uint32_t n = sets.count;
    if (n == 0) return new XorTreeNode();
    uint32_t largest = 0;
    for (uint32_t k = 0; k < n; k++) {
        uint32_t r = newRecord();
        uint64_t* b = bitsOf(r);
        for (uint32_t e : *sets[k]) b[e / 64] |= 1ull << (e % 64);
        uint32_t size = countBits(b, words);
        assert(size >= 2 && size == sets[k]->count);  // distinct elements, two or more
        recordSize[r] = size;
        XorTreeNode* node = new XorTreeNode();
        node->setIds.append(k);
        working.append(Member{r, k, node});
        if (size > largest) largest = size;
    }
    multiplicityBase = largest + 1;
    buckets.reserve(largest + 1 + n + 1);
    for (uint32_t i = 0; i <= largest + 1 + n; i++) buckets.append(0);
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
            meets.append(Unseen);
            deferred.append(0);
            for (uint32_t i = 0; i < words; i++) bitsBySlot.append(bitsOf(working[k].id)[i]);
        }
        if (path == XorTreePath::PairTable || (path == XorTreePath::Chosen && n <= PairTableLimit)) {
            // The scan writes every entry off the diagonal, which is never read.
            // The path asked for by name always gets its table.
            assert(n <= 65535);
            if (pairs.allocate(n, path == XorTreePath::Chosen, kept)) {
                lost.clear();
                for (uint32_t id = 0; id < pairCount.count; id++) inMultiplicity.append(0);
            }
        }
        scanDense();
    }
    assert(countedPairs() == pairsMeeting());
    workingSize = largest;
    uint32_t c = 0;
    while (inWorking > 1) {
        while (c > 0 && !buckets[multiplicityBucket(c)]) c--;
        if (c == 0) {
            if (!refill()) break;
            c = n;
            while (c > 0 && !buckets[multiplicityBucket(c)]) c--;
        }
        uint32_t q = buckets[multiplicityBucket(c)];
        Member s{newRecord(), 0, new XorTreeNode()};
        std::memcpy(bitsOf(s.id), bitsOf(q), sizeof(uint64_t) * words);
        recordSize[s.id] = recordSize[q];
        // The pairs that meet exactly in q are those of the m records that contain
        // it, since no pair meets in more than the working size: m(m-1)/2 of them,
        // all released as the m records leave.
        uint64_t meetInQ = pairCount[q];
        uint32_t before = inWorking;
        if (sparse) {
            replaceSparse(s);
        } else {
            if (pairs.active()) replaceWithTable(s, q);
            else replaceBy(s, q);
            inWorking = working.count;
        }
        uint64_t m = before + 1 - inWorking;
        assert(m >= 2 && 2 * meetInQ == m * (m - 1) && pairCount[q] == 0);
        (void)meetInQ;
        (void)m;
        for (uint32_t r : outOfUse)
            if (pairCount[r] == 0) {
                index.erase(r);
                deleteRecord(r);
            }
        outOfUse.clear();
    }
    if (sparse) {
        for (Member& r : byAge)
            if (r.id) {
                working.append(r);
                r.id = 0;
            }
    }
    return finish();
}

XorTreeNode* XorTreeBuilder::finish() {
    if (working.count > 1) {
        // Nothing is shared any more: everything hangs under one node.
        XorTreeNode* common = new XorTreeNode();
        for (const Member& r : working) {
            if (sizeOf(r.id) == 0) {
                common->setIds.appendAll(r.node->setIds);
                common->children.appendAll(r.node->children);
                r.node->children.clear();
                delete r.node;
            } else {
                appendDifference(bitsOf(r.id), nullptr, words, r.node->elements);
                common->children.append(r.node);
            }
            deleteRecord(r.id);
        }
        working.clear();
        working.append(Member{newRecord(), 0, common});
    }
    Member r = working[0];
    working.clear();
    XorTreeNode* root;
    if (sizeOf(r.id) == 0) {
        root = r.node;
    } else if (r.node->children.count == 1 && r.node->setIds.count == 0) {
        appendDifference(bitsOf(r.id), nullptr, words, r.node->children[0]->elements);
        root = r.node;
    } else {
        root = new XorTreeNode();
        appendDifference(bitsOf(r.id), nullptr, words, r.node->elements);
        root->children.append(r.node);
    }
    deleteRecord(r.id);
    return root;
}

}  // namespace

static std::atomic<uint64_t> treesBuilt{0};

uint64_t xorTreesBuilt() { return treesBuilt.load(std::memory_order_relaxed); }

XorTreeNode* buildXorTree(const GrowableArray<ElementList*>& sets, XorTreePath path) {
    treesBuilt.fetch_add(1, std::memory_order_relaxed);
    uint32_t range = 0;
    for (const ElementList* s : sets)
        for (uint32_t e : *s)
            if (e >= range) range = e + 1;
    KeptArrays* kept = takeKeptArrays();
    XorTreeNode* root;
    {
        XorTreeBuilder builder(sets, range ? (range + 63) / 64 : 1, kept);
        root = builder.build(path);
    }
    returnKeptArrays(kept);
    return root;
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
