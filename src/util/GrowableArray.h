#ifndef VEXIL_UTIL_GROWABLEARRAY_H
#define VEXIL_UTIL_GROWABLEARRAY_H

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "util/Memory.h"

// An array of plain values that grows to floor((4c+4)/3) elements when full.
// It owns its storage, never its elements: an array of owned pointers says so
// where it is declared and its owner calls clearOwned().
// Comparators are three-way functions returning -1, 0 or 1.
template <class T>
class GrowableArray {
    static_assert(std::is_trivially_copyable<T>::value, "elements move by plain copying");

public:
    T* data = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;

    GrowableArray() = default;
    explicit GrowableArray(uint32_t initialCapacity) { setCapacity(initialCapacity); }
    GrowableArray(const GrowableArray& other) { *this = other; }
    GrowableArray(GrowableArray&& other) noexcept { swap(other); }
    ~GrowableArray() { std::free(data); }

    GrowableArray& operator=(const GrowableArray& other) {
        if (this == &other) return *this;
        count = 0;
        if (capacity < other.count) setCapacity(other.count);
        if (other.count) std::memcpy(data, other.data, sizeof(T) * other.count);
        count = other.count;
        return *this;
    }
    GrowableArray& operator=(GrowableArray&& other) noexcept {
        swap(other);
        return *this;
    }
    void swap(GrowableArray& other) noexcept {
        T* d = data; data = other.data; other.data = d;
        uint32_t c = count; count = other.count; other.count = c;
        uint32_t k = capacity; capacity = other.capacity; other.capacity = k;
    }

    uint32_t size() const { return count; }
    bool empty() const { return count == 0; }
    T& operator[](uint32_t i) {
        assert(i < count);
        return data[i];
    }
    const T& operator[](uint32_t i) const {
        assert(i < count);
        return data[i];
    }
    T& last() {
        assert(count > 0);
        return data[count - 1];
    }
    const T& last() const {
        assert(count > 0);
        return data[count - 1];
    }
    T* begin() { return data; }
    T* end() { return data + count; }
    const T* begin() const { return data; }
    const T* end() const { return data + count; }

    void append(T value) {
        if (count == capacity) grow();
        data[count++] = value;
    }
    void appendAll(const GrowableArray& other) {
        reserve(other.count);
        for (uint32_t i = 0; i < other.count; i++) data[count++] = other.data[i];
    }
    T pop() {
        assert(count > 0);
        return data[--count];
    }

    // Room for k more elements: the capacity becomes exactly count + k when short.
    void reserve(uint32_t k) {
        uint64_t needed = static_cast<uint64_t>(count) + k;
        if (needed > UINT32_MAX) onTooLarge();
        if (needed > capacity) setCapacity(static_cast<uint32_t>(needed));
    }
    void shrinkToFit() {
        if (count < capacity) setCapacity(count);
    }
    void clear() { count = 0; }
    // For arrays of owned pointers: deletes every non-null pointee.
    void clearOwned() {
        for (uint32_t i = 0; i < count; i++) delete data[i];
        count = 0;
    }
    void truncate(uint32_t newCount) { count = newCount; }

    // Heap sort, ascending; not stable.
    template <class Compare>
    void sort(Compare compare) {
        uint32_t n = count;
        if (n < 2) return;
        for (uint32_t p = (n + 1) / 2; p-- > 0;) siftDown(p, n - 1, compare);
        for (uint32_t i = n - 1; i >= 1; i--) {
            T x = data[0];
            data[0] = data[i];
            data[i] = x;
            siftDown(0, i - 1, compare);
        }
    }

    // First position whose element is not less than the key.
    template <class Key, class Compare>
    uint32_t lowerBound(const Key& key, Compare compare) const {
        uint32_t lo = 0, hi = count;
        while (lo < hi) {
            uint32_t mid = (lo + hi) >> 1;
            if (compare(data[mid], key) == -1) lo = mid + 1;
            else hi = mid;
        }
        return lo;
    }

    // On a sorted array: removes every element equal to the value.
    template <class Compare>
    void removeValue(const T& value, Compare compare) {
        uint32_t i = lowerBound(value, compare);
        uint32_t j = i;
        while (j < count && compare(value, data[j]) == 0) j++;
        if (j > i) {
            std::memmove(data + i, data + j, sizeof(T) * (count - j));
            count -= j - i;
        }
    }

    // On a sorted array: keeps the first of every run of equal elements.
    void removeRepeats() {
        uint32_t kept = 0;
        for (uint32_t i = 0; i < count; i++)
            if (kept == 0 || data[kept - 1] != data[i]) data[kept++] = data[i];
        count = kept;
    }
    // Sorts ascending and keeps one of each value.
    template <class Compare>
    void sortUnique(Compare compare) {
        sort(compare);
        removeRepeats();
    }

private:
    void grow() {
        uint64_t grown = (4ull * capacity + 4) / 3;
        if (grown > UINT32_MAX) onTooLarge();
        setCapacity(static_cast<uint32_t>(grown));
    }
    void setCapacity(uint32_t newCapacity) {
        if (newCapacity < count) newCapacity = count;
        data = static_cast<T*>(reallocOrDie(data, sizeof(T) * static_cast<size_t>(newCapacity)));
        capacity = newCapacity;
    }
    [[noreturn]] static void onTooLarge();

    template <class Compare>
    void siftDown(uint32_t p, uint32_t e, Compare compare) {
        T x = data[p];
        uint64_t c = 2ull * p + 1;
        while (c <= e) {
            if (c < e && compare(data[c], data[c + 1]) == -1) c++;
            if (compare(x, data[c]) != -1) break;
            data[p] = data[c];
            p = static_cast<uint32_t>(c);
            c = 2ull * p + 1;
        }
        data[p] = x;
    }
};

template <class T>
void GrowableArray<T>::onTooLarge() { onArrayTooLarge(); }

// Three-way comparison of plain unsigned numbers.
inline int compareUnsigned(const uint32_t& a, const uint32_t& b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

#endif
