#ifndef VEXIL_UNFOLD_PASTUNION_H
#define VEXIL_UNFOLD_PASTUNION_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "unfold/EventSet.h"
#include "unfold/MarkSet.h"

// The union of a few event sets, kept as the list of the sets while it is
// short and also as dense bits from Dense sets on. The sets must outlive
// their place in the union. Joins are undone back to a saved point.
class PastUnion {
public:
    struct Point {
        size_t parts, bits;
        uint64_t size;
    };
    void grow(uint32_t n) { dense.grow(n); }
    Point point() const { return Point{parts.size(), dense.point(), size}; }
    void undoTo(const Point& p) {
        dense.undoTo(p.bits);
        parts.resize(p.parts);
        size = p.size;
    }
    void clear() { undoTo(Point{0, 0, 0}); }
    // n: the number of members of s.
    void join(const EventSet& s, uint32_t n) {
        parts.push_back(&s);
        size += n;
        if (parts.size() == Dense) {
            for (const EventSet* part : parts) dense.unite(*part);
        } else if (parts.size() > Dense) {
            dense.unite(s);
        }
    }
    bool contains(uint32_t i) const {
        if (parts.size() >= Dense) return dense.test(i);
        for (const EventSet* part : parts)
            if (part->contains(i)) return true;
        return false;
    }
    // At least the number of members: the sizes of the sets added up.
    uint64_t sizeBound() const { return size; }
    // Whether some member satisfies the test; members of several sets are
    // tried once per set.
    template <class Test>
    bool any(Test test) const {
        for (const EventSet* part : parts)
            for (size_t k = 0; k < part->words.size(); k++)
                if (anyBit(part->bits[k], part->words[k] << 6, test)) return true;
        return false;
    }

private:
    static const size_t Dense = 4;
    std::vector<const EventSet*> parts;
    uint64_t size = 0;
    MarkSet dense;
};

#endif
