/*
 * Holds the input sets until weights() is first asked, then measures a built tree or finds its
 * figures in the memo.
 */
#include "sat/XorTreeFigures.h"

#include "sat/XorWeightMemo.h"

void XorTreeFigures::holdSets(GrowableArray<ElementList*>& taken) {
    sets.clearOwned();
    sets.swap(taken);
    known = false;
}

void XorTreeFigures::setWeights(const XorTreeWeights& weights) {
    sets.clearOwned();
    figures = weights;
    known = true;
}

const XorTreeWeights& XorTreeFigures::weights() {
    if (known) return figures;
    if (!findXorWeights(sets, figures)) {
        XorTreeNode* root = buildXorTree(sets);
        figures = measureXorTree(*root);
        delete root;
        rememberXorWeights(sets, figures);
    }
    // Dropped last, since rememberXorWeights() above still reads the sets.
    sets.clearOwned();
    known = true;
    return figures;
}
