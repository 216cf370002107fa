#ifndef VEXIL_APPLY_DOTGRAPH_H
#define VEXIL_APPLY_DOTGRAPH_H

#include <string>
#include <vector>

#include "model/StgNet.h"

// The net as a Graphviz graph: transitions as boxes labelled as in the .g,
// places as circles with their token, implicit places (one producer, one
// consumer, named "<a,b>") as direct arcs, and the places named in
// highlighted drawn with their arcs in red.
std::string dotGraph(const StgNet& net, const std::string& title, const std::vector<std::string>& highlighted);

// Renders the graph as PNG with Graphviz's dot, for the file at path. False,
// with the reason in problem, when dot cannot be run or fails.
bool renderPng(const std::string& graph, const std::string& path, std::vector<unsigned char>& png,
               std::string& problem);

#endif
