#include "model/Net.h"

Node* Place::presetAt(uint32_t i) const { return preset[i]; }
Node* Place::postsetAt(uint32_t i) const { return postset[i]; }
void Place::sortPreset() { preset.sort(compareByNumber); }
void Place::sortPostset() { postset.sort(compareByNumber); }

Node* Transition::presetAt(uint32_t i) const { return preset[i]; }
Node* Transition::postsetAt(uint32_t i) const { return postset[i]; }
void Transition::sortPreset() { preset.sort(compareByNumber); }
void Transition::sortPostset() { postset.sort(compareByNumber); }

NetBase::~NetBase() {
    placeLike.clearOwned();
    transitionLike.clearOwned();
}

Net::~Net() { signals.clearOwned(); }
