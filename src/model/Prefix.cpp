/*
 * Creates prefixes that the caller has to delete, and derives a condition's cut-off status from
 * its producer, false without one.
 */
#include "model/Prefix.h"

bool Condition::isCutOff() const { return producer && producer->isCutOff(); }

Prefix* loadPrefix(const char* path) {
    Prefix* prefix = new Prefix();
    prefix->load(path);
    return prefix;
}

Prefix* loadPrefixStream(FILE* in, const char* name) {
    Prefix* prefix = new Prefix();
    prefix->loadStream(in, name);
    return prefix;
}
