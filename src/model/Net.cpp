/*
 * Frees a net's signals before the base destructor frees its nodes.
 */
#include "model/Net.h"

NetBase::~NetBase() {
    placeLike.clearOwned();
    transitionLike.clearOwned();
}

Net::~Net() { signals.clearOwned(); }
