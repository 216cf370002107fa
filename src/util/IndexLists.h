#ifndef VEXIL_UTIL_INDEXLISTS_H
#define VEXIL_UTIL_INDEXLISTS_H

#include <cstddef>
#include <cstdint>

#include "util/GrowableArray.h"

// Lists of indexes stored back to back: list k is items[start[k] .. start[k + 1]).
// Filled list by list: open() before the items of each list, close() after
// the last, which leaves start with one entry more than there are lists.
struct IndexLists {
    GrowableArray<uint32_t> start;
    GrowableArray<uint32_t> items;

    void open() { start.append(items.count); }
    void close() { start.append(items.count); }
    uint32_t count() const { return start.count - 1; }
    const uint32_t* begin(uint32_t k) const { return items.data + start[k]; }
    const uint32_t* end(uint32_t k) const { return items.data + start[k + 1]; }
    size_t storageBytes() const { return sizeof(uint32_t) * static_cast<size_t>(start.capacity + items.capacity); }
};

#endif
