#ifndef VEXIL_DRIVER_DELAYSELECTION_H
#define VEXIL_DRIVER_DELAYSELECTION_H

#include <vector>

#include "model/Prefix.h"
#include "util/BitSet.h"

// The transitions that --delay names, by their labels as vexil prints them:
// selected gets one bit per net position, set for every transition whose
// label is one of the names. A name that no transition has is an error (with
// the labels it may have meant); a named transition that is never delayed (it
// has no event, is an input, or is a dummy that reaches an input through
// dummies) is a warning, since its reductions, none, are still exactly
// listed. With signalsOnly, dummies are left out: without names every signal
// transition is selected, and a named dummy is a warning. False after an error.
bool selectDelayed(const Prefix& prefix, const std::vector<const char*>& names, bool signalsOnly,
                   BitSet& selected);

#endif
