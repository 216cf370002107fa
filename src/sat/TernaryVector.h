#ifndef VEXIL_SAT_TERNARYVECTOR_H
#define VEXIL_SAT_TERNARYVECTOR_H

#include <cstdint>
#include <cstdlib>

#include "util/BitSet.h"
#include "util/GrowableArray.h"

// n positions in 2n bits: bit 2i set = position i is any value; otherwise bit 2i+1
// is the value. A fresh vector holds value 0 everywhere.
class TernaryVector : public BitSet {
public:
    explicit TernaryVector(uint32_t positions) : BitSet(2 * positions) {}

    uint32_t positions() const { return width / 2; }
    bool isAny(uint32_t i) const { return test(2 * i); }
    // 0 or 1; meaningful only when the position is not any.
    int valueAt(uint32_t i) const { return test(2 * i + 1) ? 1 : 0; }
    void setAny(uint32_t i) { set(2 * i); clear(2 * i + 1); }
    void setValue(uint32_t i, int v) {
        clear(2 * i);
        if (v) set(2 * i + 1);
        else clear(2 * i + 1);
    }
    // Every position that is not any here has the same value (0, 1 or any) in b.
    // Word-wise: in each word, the even bits are the any bits of 32 positions.
    bool covers(const TernaryVector& b) const {
        uint32_t n = storageWords();
        for (uint32_t k = 0; k < n; k++) {
            uint64_t fixed = ~words[k] & 0x5555555555555555ull;
            fixed |= fixed << 1;
            if ((words[k] ^ b.words[k]) & fixed) return false;
        }
        return true;
    }
};

typedef GrowableArray<TernaryVector*> TernaryVectorList;  // owns its vectors

#endif
