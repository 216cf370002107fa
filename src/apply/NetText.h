#ifndef VEXIL_APPLY_NETTEXT_H
#define VEXIL_APPLY_NETTEXT_H

#include <string>

#include "model/Net.h"

// The net as .g text that reads back to the same places, transitions, arcs
// and initial marking. Transitions without arcs are left out (they cannot be
// written); a place named "<a,b>" between exactly a and b is written as the
// arc a b, which reads back under the same name; any other place whose name
// the reader would not take as a place is renamed "p<N>". False, with the
// reason in problem, for a label that is not a signal edge or dummy of the
// .g format.
bool netAsGText(const Net& net, const std::string& model, std::string& text, std::string& problem);

#endif
