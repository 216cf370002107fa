#ifndef VEXIL_APPLY_GREWRITE_H
#define VEXIL_APPLY_GREWRITE_H

#include <set>
#include <string>
#include <vector>

#include "apply/ReductionText.h"

// The .g text with one new place per reduction: an arc from every member of S,
// an arc to t, and a token in the marking for "-1->". Every original line is
// kept as it is, except that the marking gains the new marked places; the new
// arcs go in before the marking (or .end). Place names are fresh words of the
// text, listed in placeNames in the order of the reductions. A net read from
// toggles is written whole instead of its text, with its signed copies.
std::string rewriteGText(const std::string& text, const StgNet& net, const std::vector<AppliedReduction>& reductions,
                         std::vector<std::string>& placeNames);

// What a .g text (a toggle net's own text, as rewriteGText writes it) fixes
// about every net rewriteGText makes of it: the words no
// new place may take, and how many explicit places and transitions the text
// writes before the new arcs. Nodes are numbered as first written, so the new
// places follow those places, and a transition first written only after the
// new arcs (on arc lines below the marking) moves up to where they name it.
struct RewriteFrame {
    std::set<std::string> words;
    uint32_t placesBefore = 0;
    uint32_t transitionsBefore = 0;
};
RewriteFrame rewriteFrame(const std::string& text, const StgNet& net);

// The net that rewriteGText's text for these reductions reads back as, built
// without the text: the same places in the same order, arcs, marking and names.
StgNet withPlaces(const StgNet& original, const RewriteFrame& frame, const std::vector<AppliedReduction>& reductions);

#endif
