/*
 * Keeps the weights of earlier XOR trees in a fixed ring of entries, so that an equal input is
 * answered without a build. A lookup hashes the sets and then compares them in full with the
 * stored copy, so a hash collision cannot give wrong weights. Storing flattens the sets before it
 * takes the lock, then drops entries from the oldest on until the new one fits. The ring, its
 * position and its element total change together under one lock.
 */
#include "sat/XorWeightMemo.h"

#include <cstring>
#include <mutex>

namespace {

// A family as one array: each set's count, then its elements.
struct Family {
    uint64_t hash;
    GrowableArray<uint32_t> flat;
    XorTreeWeights weights;
};

const uint32_t MemoFamilies = 16;

std::mutex memoLock;
Family memo[MemoFamilies];  // a ring; empty entries have no elements
uint32_t nextEntry = 0;
uint64_t heldElements = 0;

// Counts one word per set besides its elements, so sets of 2 and 3 elements give 7. Anything above
// the limit becomes MemoElements + 1, which both callers turn away.
uint32_t flatLength(const GrowableArray<ElementList*>& sets) {
    uint64_t n = sets.count;
    for (const ElementList* s : sets) n += s->count;
    return n > MemoElements ? MemoElements + 1 : static_cast<uint32_t>(n);
}

uint64_t hashOf(const GrowableArray<ElementList*>& sets) {
    uint64_t h = 1469598103934665603ull;
    for (const ElementList* s : sets) {
        h = (h ^ s->count) * 1099511628211ull;
        for (uint32_t e : *s) h = (h ^ e) * 1099511628211ull;
    }
    return h ^ (h >> 31);
}

bool sameFamily(const Family& f, const GrowableArray<ElementList*>& sets, uint32_t length) {
    if (f.flat.count != length) return false;
    // With equal totals and an equal beginning, the walk cannot run past the end of flat.
    const uint32_t* p = f.flat.data;
    for (const ElementList* s : sets) {
        if (*p++ != s->count) return false;
        if (std::memcmp(p, s->data, sizeof(uint32_t) * s->count) != 0) return false;
        p += s->count;
    }
    return true;
}

}  // namespace

bool findXorWeights(const GrowableArray<ElementList*>& sets, XorTreeWeights& out) {
    uint32_t length = flatLength(sets);
    if (length == 0 || length > MemoElements) return false;
    uint64_t hash = hashOf(sets);
    std::lock_guard<std::mutex> hold(memoLock);
    for (const Family& f : memo)
        if (f.hash == hash && sameFamily(f, sets, length)) {
            out = f.weights;
            return true;
        }
    return false;
}

void rememberXorWeights(const GrowableArray<ElementList*>& sets, const XorTreeWeights& weights) {
    uint32_t length = flatLength(sets);
    if (length == 0 || length > MemoElements) return;
    uint64_t hash = hashOf(sets);
    GrowableArray<uint32_t> flat(length);
    for (const ElementList* s : sets) {
        flat.append(s->count);
        flat.appendAll(*s);
    }
    std::lock_guard<std::mutex> hold(memoLock);
    for (const Family& f : memo)
        if (f.hash == hash && sameFamily(f, sets, length)) return;  // another thread was first
    // The ring holds the families in the order they came, the oldest at nextEntry.
    for (uint32_t k = 0; k < MemoFamilies; k++) {
        Family& old = memo[(nextEntry + k) % MemoFamilies];
        // The entry at nextEntry goes in any case, since its slot is reused. With 260000 held and
        // 5000 to add, dropping an oldest entry of 1000 leaves a total of 264000, above 262144, so
        // the next one goes too.
        if (k > 0 && heldElements + length <= MemoElements) break;
        heldElements -= old.flat.count;
        old.flat = GrowableArray<uint32_t>();
    }
    Family& f = memo[nextEntry];
    f.hash = hash;
    f.flat.swap(flat);
    f.weights = weights;
    heldElements += length;
    nextEntry = (nextEntry + 1) % MemoFamilies;
}

void clearXorWeights() {
    std::lock_guard<std::mutex> hold(memoLock);
    // The old hash may stay: an empty flat matches nothing, as length 0 is refused before the
    // search.
    for (Family& f : memo) f.flat = GrowableArray<uint32_t>();
    heldElements = 0;
    nextEntry = 0;
}
