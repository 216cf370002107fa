#ifndef VEXIL_SAT_XORTREEFIGURES_H
#define VEXIL_SAT_XORTREEFIGURES_H

#include "sat/XorTreeBuilder.h"
#include "util/GrowableArray.h"

// The figures of one search's XOR tree, for its statistics line. A formula
// builds its tree anyway and hands over the figures; otherwise the parity
// sets are held and the tree is built (or found among the latest ones) only
// when the figures are asked for, so that a run which prints no figures
// builds no tree.
class XorTreeFigures {
public:
    XorTreeFigures() = default;
    ~XorTreeFigures() { sets.clearOwned(); }
    XorTreeFigures(const XorTreeFigures&) = delete;
    XorTreeFigures& operator=(const XorTreeFigures&) = delete;

    // The tree's input sets, whose figures are not known yet; taken over
    // (taken is left empty).
    void holdSets(GrowableArray<ElementList*>& taken);
    // The figures of a tree that was built: no set is held.
    void setWeights(const XorTreeWeights& weights);
    // The figures, measured on the first call unless given.
    const XorTreeWeights& weights();

private:
    GrowableArray<ElementList*> sets;  // owned; empty once the figures are known
    bool known = false;
    XorTreeWeights figures{0, 0, 0};
};

#endif
