#include "unfold/AdequateOrder.h"

int compareParikh(const ParikhVector& a, const ParikhVector& b) {
    size_t i = 0;
    for (; i < a.size() && i < b.size(); i++) {
        // Counts are equal for every transition before these two.
        if (a[i].transition != b[i].transition) return a[i].transition < b[i].transition ? 1 : -1;
        if (a[i].count != b[i].count) return a[i].count < b[i].count ? -1 : 1;
    }
    if (i < a.size()) return 1;  // b has none of a[i].transition
    if (i < b.size()) return -1;
    return 0;
}

int compareSizeAndParikh(const ConfigurationKey& a, const ConfigurationKey& b) {
    if (a.size != b.size) return a.size < b.size ? -1 : 1;
    return compareParikh(a.parikh, b.parikh);
}

int compareFoata(const ConfigurationKey& a, const ConfigurationKey& b) {
    for (size_t i = 0; i < a.foata.size() && i < b.foata.size(); i++) {
        int c = compareParikh(a.foata[i], b.foata[i]);
        if (c) return c;
    }
    // Equal sizes and Parikh vectors: equal levels so far leave equal rests.
    return 0;
}
