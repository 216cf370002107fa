#include <cmath>
#include <unordered_map>

#include "sat/XorSetTree.h"

// Greedy construction of the XOR tree. Working records W stand for the current
// sets; the index I holds one record per distinct non-empty intersection of two
// records of W, with the number of such pairs. Records of I wait in size buckets
// until their size is the largest one left, then in multiplicity buckets ordered
// by the number of records of W that contain them.

namespace {

struct SubsetRecord;

struct Bucket {
    SubsetRecord* first;
};

struct SubsetRecord {
    ElementList elements;  // ascending, distinct
    XorTreeNode* node = nullptr;
    uint32_t pairCount = 1;
    Bucket* bucket = nullptr;  // the bucket that holds it, if any
    SubsetRecord* prev = nullptr;
    SubsetRecord* next = nullptr;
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

void intersect(const ElementList& a, const ElementList& b, ElementList& out) {
    out.clear();
    uint32_t i = 0, j = 0;
    while (i < a.count && j < b.count) {
        if (a[i] < b[j]) i++;
        else if (a[i] > b[j]) j++;
        else {
            out.append(a[i]);
            i++;
            j++;
        }
    }
}

struct ElementsHash {
    size_t operator()(const ElementList* list) const {
        uint64_t h = list->count;
        for (uint32_t e : *list) {
            h = (h ^ e) * 0x9E3779B97F4A7C15ull;
            h ^= h >> 29;
        }
        return static_cast<size_t>(h);
    }
};
struct ElementsEqual {
    bool operator()(const ElementList* a, const ElementList* b) const {
        if (a->count != b->count) return false;
        for (uint32_t i = 0; i < a->count; i++)
            if ((*a)[i] != (*b)[i]) return false;
        return true;
    }
};

class XorTreeBuilder {
public:
    explicit XorTreeBuilder(const GrowableArray<ElementList*>& sets);
    ~XorTreeBuilder();
    XorTreeNode* build();

private:
    const GrowableArray<ElementList*>& sets;
    GrowableArray<SubsetRecord*> working;  // W, owned; null = removed during a step
    GrowableArray<Bucket> sizeBuckets;     // B[0..M]
    GrowableArray<Bucket> multiplicity;    // C[0..n]
    std::unordered_map<const ElementList*, SubsetRecord*, ElementsHash, ElementsEqual> index;
    ElementList scratch;
    uint32_t workingSize = 0;  // w

    void countPair(const ElementList& x);
    void releasePair(const ElementList& x);
    bool refill();
    void replaceBy(SubsetRecord* s);
    XorTreeNode* finish();
};

XorTreeBuilder::XorTreeBuilder(const GrowableArray<ElementList*>& inputSets) : sets(inputSets) {}

XorTreeBuilder::~XorTreeBuilder() {
    for (SubsetRecord* r : working) {
        if (!r) continue;
        delete r->node;
        delete r;
    }
    for (auto& entry : index) delete entry.second;
}

// One more pair of W meets exactly in x.
void XorTreeBuilder::countPair(const ElementList& x) {
    if (x.count == 0) return;
    auto found = index.find(&x);
    if (found != index.end()) {
        found->second->pairCount++;
        return;
    }
    SubsetRecord* r = new SubsetRecord();
    r->elements = x;
    pushFront(sizeBuckets[x.count], r);
    index.emplace(&r->elements, r);
}

// One pair of W that met exactly in x is gone.
void XorTreeBuilder::releasePair(const ElementList& x) {
    if (x.count == 0) return;
    auto found = index.find(&x);
    if (found == index.end()) return;
    SubsetRecord* r = found->second;
    if (r->pairCount == 1) {
        unlink(r);
        index.erase(found);
        delete r;
        return;
    }
    if (x.count == workingSize) {
        uint32_t m = multiplicityOf(r->pairCount);
        if (static_cast<uint64_t>(m) * (m - 1) == 2ull * r->pairCount) {
            unlink(r);
            pushFront(multiplicity[m - 1], r);
        }
    }
    r->pairCount--;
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
void XorTreeBuilder::replaceBy(SubsetRecord* s) {
    XorTreeNode* parent = s->node;
    for (uint32_t i = 0; i < working.count; i++) {
        SubsetRecord* r = working[i];
        if (!r || !s->elements.isSubsetOf(r->elements, compareUnsigned)) continue;
        if (r->elements.count == s->elements.count) {
            parent->setIds.appendAll(r->node->setIds);
            delete r->node;
        } else {
            uint32_t j = 0;
            for (uint32_t e : r->elements) {
                while (j < s->elements.count && s->elements[j] < e) j++;
                if (j == s->elements.count || s->elements[j] != e) r->node->elements.append(e);
            }
            parent->children.append(r->node);
        }
        for (uint32_t k = 0; k < working.count; k++) {
            if (k == i || !working[k]) continue;
            intersect(r->elements, working[k]->elements, scratch);
            releasePair(scratch);
        }
        working[i] = nullptr;
        delete r;
    }
    uint32_t kept = 0;
    for (SubsetRecord* r : working)
        if (r) working[kept++] = r;
    working.truncate(kept);
    for (SubsetRecord* r : working) {
        intersect(s->elements, r->elements, scratch);
        countPair(scratch);
    }
    working.append(s);
}

XorTreeNode* XorTreeBuilder::build() {
    uint32_t n = sets.count;
    if (n == 0) return new XorTreeNode();
    uint32_t largest = 0;
    for (uint32_t k = 0; k < n; k++) {
        SubsetRecord* r = new SubsetRecord();
        r->elements = *sets[k];
        r->elements.sort(compareUnsigned);
        r->node = new XorTreeNode();
        r->node->setIds.append(k);
        working.append(r);
        if (r->elements.count > largest) largest = r->elements.count;
    }
    sizeBuckets.reserve(largest + 1);
    for (uint32_t i = 0; i <= largest; i++) sizeBuckets.append(Bucket{nullptr});
    multiplicity.reserve(n + 1);
    for (uint32_t i = 0; i <= n; i++) multiplicity.append(Bucket{nullptr});

    for (uint32_t i = 0; i < n; i++) {
        for (uint32_t j = i + 1; j < n; j++) {
            intersect(working[i]->elements, working[j]->elements, scratch);
            countPair(scratch);
        }
    }

    workingSize = largest;
    uint32_t c = 0;
    while (working.count > 1) {
        while (c > 0 && !multiplicity[c].first) c--;
        if (c == 0) {
            if (!refill()) break;
            c = n;
            while (c > 0 && !multiplicity[c].first) c--;
        }
        SubsetRecord* s = new SubsetRecord();
        s->elements = multiplicity[c].first->elements;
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
            if (r->elements.count == 0) {
                common->setIds.appendAll(r->node->setIds);
                common->children.appendAll(r->node->children);
                r->node->children.clear();
                delete r->node;
            } else {
                r->node->elements.appendAll(r->elements);
                common->children.append(r->node);
            }
            delete r;
        }
        working.clear();
        SubsetRecord* r = new SubsetRecord();
        r->node = common;
        working.append(r);
    }
    SubsetRecord* r = working[0];
    working.clear();
    XorTreeNode* root;
    if (r->elements.count == 0) {
        root = r->node;
    } else if (r->node->children.count == 1 && r->node->setIds.count == 0) {
        r->node->children[0]->elements.appendAll(r->elements);
        root = r->node;
    } else {
        root = new XorTreeNode();
        r->node->elements.appendAll(r->elements);
        root->children.append(r->node);
    }
    delete r;
    return root;
}

}  // namespace

XorTreeNode* buildXorTree(const GrowableArray<ElementList*>& sets) {
    XorTreeBuilder builder(sets);
    return builder.build();
}
