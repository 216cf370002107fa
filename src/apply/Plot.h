#ifndef VEXIL_APPLY_PLOT_H
#define VEXIL_APPLY_PLOT_H

#include <string>
#include <vector>

#include "apply/EffectsTable.h"

// A picture of the choice between reductions: each row with figures after as
// a point, codes in conflict after (x) against concurrent pairs removed (y).

enum class PlotFormat { None, Png, Svg };

// By the file's extension, ".png" or ".svg" in any case; None for another.
PlotFormat plotFormat(const char* file);

// Per row, whether it lies on the best front: it passes its check, has
// figures after, and no other such row has fewer or equal codes in conflict
// after and fewer or equal pairs removed, one of them strictly fewer.
std::vector<bool> bestFront(const std::vector<EffectsRow>& rows);

// Draws the rows with gnuplot and writes the picture to file, in the format
// of its extension, as every output is written (whole or not at all). Rows
// that pass are filled circles, larger where several share a point; rows that
// fail or are undecided are grey crosses and never on the front; rows without
// figures after are left out. The front is joined by a line, its points
// labelled with their row numbers (1 for the first row). path, when given,
// is a sequence of steps, each row's figures those after all steps so far:
// drawn as arrows from the first row's figures before (no pair removed)
// through the steps in order. No text of the rows reaches gnuplot, only
// numbers. False with the reason in problem when gnuplot cannot be run or
// fails; false with problem empty when the file cannot be written (reported
// as every output error is).
bool plotChoice(const std::vector<EffectsRow>& rows, const std::vector<EffectsRow>* path, const std::string& file,
                std::string& problem);

#endif
