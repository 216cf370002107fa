#include "util/BitSet.h"

#include <cstdlib>
#include <cstring>

#include "util/Memory.h"

BitSet::BitSet(const BitSet& other) { *this = other; }

BitSet& BitSet::operator=(const BitSet& other) {
    if (this == &other) return *this;
    if (!other.bytes) {
        release();
        return *this;
    }
    uint32_t n = other.storageBytes();
    bytes = static_cast<uint8_t*>(reallocOrDie(bytes, n));
    std::memcpy(bytes, other.bytes, n);
    width = other.width;
    return *this;
}

BitSet::~BitSet() { std::free(bytes); }

void BitSet::release() {
    std::free(bytes);
    bytes = nullptr;
    width = 0;
}

void BitSet::resize(uint32_t n) {
    uint32_t oldBytes = storageBytes();
    uint32_t newBytes = (n >> 3) + 1;
    bytes = static_cast<uint8_t*>(reallocOrDie(bytes, newBytes));
    if (newBytes > oldBytes) {
        std::memset(bytes + oldBytes, 0, newBytes - oldBytes);
        // Bits of the old last byte at or above the old width are already 0.
    } else {
        bytes[newBytes - 1] &= static_cast<uint8_t>((1u << (n & 7)) - 1);
    }
    width = n;
}

void BitSet::setAll() {
    uint32_t words = width >> 5;
    std::memset(bytes, 0xFF, static_cast<size_t>(words) * 4);
    uint32_t at = words * 4;
    for (uint32_t k = 0; k < ((width >> 3) & 3); k++) bytes[at++] = 0xFF;
    bytes[width >> 3] = static_cast<uint8_t>((1u << (width & 7)) - 1);
}

void BitSet::clearAll() {
    if (bytes) std::memset(bytes, 0, (width >> 3) + 1);
}
