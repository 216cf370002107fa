#ifndef VEXIL_APPLY_GREWRITE_H
#define VEXIL_APPLY_GREWRITE_H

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

#endif
