#include "model/Prefix.h"

#include "report/Format.h"

const char* Condition::name() const {
    assignFormatted(nameText, "c%u", number);
    return nameText.c_str();
}
Node* Condition::presetAt(uint32_t) const { return producer; }
Node* Condition::postsetAt(uint32_t i) const { return consumers[i]; }
void Condition::sortPostset() { consumers.sort(compareByNumber); }
bool Condition::isCutOff() const { return producer && producer->isCutOff(); }

const char* Event::name() const {
    assignFormatted(nameText, "e%u", number);
    return nameText.c_str();
}
Node* Event::presetAt(uint32_t i) const { return preset[i]; }
Node* Event::postsetAt(uint32_t i) const { return postset[i]; }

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
