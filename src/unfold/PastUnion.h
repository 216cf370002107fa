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
    };
    void grow(uint32_t n) { dense.grow(n); }
    Point point() const { return Point{parts.size(), dense.point()}; }
    void undoTo(const Point& p) {
        dense.undoTo(p.bits);
        parts.resize(p.parts);
    }
    void clear() { undoTo(Point{0, 0}); }
    void join(const EventSet& s) {
        parts.push_back(&s);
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

private:
    static const size_t Dense = 4;
    std::vector<const EventSet*> parts;
    MarkSet dense;
};

#endif
