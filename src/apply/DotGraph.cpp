/*
 * Turns a net into Graphviz text and has the external dot program render such text as PNG. The
 * graph text is built in one pass over the transitions, which become boxes, and one over the
 * places, which become circles or, when implicit, plain arcs. Nodes are named by their numbers, so
 * labels need not be valid or unique identifiers. Rendering passes the text and the image through
 * two temporary files, which are removed whether dot succeeds or not.
 */
#include "apply/DotGraph.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "model/Labels.h"


extern char** environ;

namespace {

std::string quoted(const std::string& s) {
    std::string q = "\"";
    for (char c : s) {
        // A bare quote would end the string early and a backslash would start an escape, so both
        // get a backslash in front.
        if (c == '"' || c == '\\') q += '\\';
        q += c;
    }
    return q + "\"";
}

// Drops a one-character prefix and its dot: "X.a+" is shown as "a+". A name of two characters or
// fewer stays whole, so the label never becomes empty this way.
std::string transitionLabel(const std::string& name) { return name.size() > 2 && name[1] == '.' ? name.substr(2) : name; }

}  // namespace

std::string dotGraph(const StgNet& net, const std::string& title, const std::vector<std::string>& highlighted) {
    size_t placeCount = net.places.size();
    std::vector<std::vector<uint32_t>> producers(placeCount), consumers(placeCount);
    for (uint32_t t = 0; t < net.transitions.size(); t++) {
        for (uint32_t p : net.postset[t]) producers[p].push_back(t);
        for (uint32_t p : net.preset[t]) consumers[p].push_back(t);
    }
    std::vector<bool> marked(placeCount, false);
    for (uint32_t p : net.initialMarking) marked[p] = true;
    // The leading space lets this follow other attributes; where it opens a bracket, substr(1)
    // removes it.
    const char* const Highlight = " color=red fontcolor=red penwidth=2";

    std::string out = "digraph " + quoted(title) + " {\n";
    out += "  rankdir=TB;\n  node [fontname=\"Helvetica\" fontsize=11];\n  edge [arrowsize=0.7];\n";
    for (uint32_t t = 0; t < net.transitions.size(); t++) {
        const std::string& name = net.transitions[t];
        out += "  t" + std::to_string(t) + " [shape=box height=0.3 label=" + quoted(transitionLabel(name));
        if (labelHasType(name, SignalInput)) out += " style=filled fillcolor=\"#e8eef8\"";
        if (labelHasType(name, SignalDummy)) out += " style=dashed";
        out += "];\n";
    }
    for (uint32_t p = 0; p < placeCount; p++) {
        bool isNew = std::find(highlighted.begin(), highlighted.end(), net.places[p]) != highlighted.end();
        std::string attributes = isNew ? Highlight : "";
        // The name alone is not enough: a place starting with '<' that has two consumers cannot be
        // one arc and is drawn as a circle.
        bool implicit = net.places[p][0] == '<' && producers[p].size() == 1 && consumers[p].size() == 1;
        if (implicit) {
            out += "  t" + std::to_string(producers[p][0]) + " -> t" + std::to_string(consumers[p][0]);
            if (marked[p]) out += " [label=\"&#9679;\"" + attributes + "]";
            else if (isNew) out += " [" + attributes.substr(1) + "]";
            out += ";\n";
            continue;
        }
        std::string id = "p" + std::to_string(p);
        out += "  " + id + " [shape=circle fixedsize=true width=0.3 label=" + (marked[p] ? "\"&#9679;\"" : "\"\"") +
               " xlabel=" + quoted(net.places[p]) + attributes + "];\n";
        std::string arc = isNew ? " [" + attributes.substr(1) + "]" : "";
        for (uint32_t t : producers[p]) out += "  t" + std::to_string(t) + " -> " + id + arc + ";\n";
        for (uint32_t t : consumers[p]) out += "  " + id + " -> t" + std::to_string(t) + arc + ";\n";
    }
    return out + "}\n";
}

bool renderPng(const std::string& graph, const std::string& path, std::vector<unsigned char>& png,
               std::string& problem) {
    const char* directory = std::getenv("TMPDIR");
    std::string base = std::string(directory && *directory ? directory : "/tmp") + "/vexil-apply";
    std::string input = base + ".dot.XXXXXX", output = base + ".png.XXXXXX";
    // mkstemp replaces the X's in the string itself, so input and output hold the real names
    // afterwards. A descriptor of -1 marks a file that was not created and must be neither closed
    // nor unlinked.
    int in = mkstemp(&input[0]);
    int out = in < 0 ? -1 : mkstemp(&output[0]);
    bool written = out >= 0 && write(in, graph.data(), graph.size()) == static_cast<ssize_t>(graph.size());
    if (in >= 0) close(in);
    if (out >= 0) close(out);
    const char* argv[] = {"dot", "-Tpng", "-o", output.c_str(), input.c_str(), nullptr};
    pid_t pid;
    int status = 0;
    // The order of the && chain matters: pid is set only by a successful spawn, and status means
    // something only after waitpid has returned that pid. The arguments go to dot without a shell,
    // so paths need no quoting.
    bool ran = written && posix_spawnp(&pid, "dot", nullptr, nullptr, const_cast<char* const*>(argv), environ) == 0 &&
               waitpid(pid, &status, 0) == pid;
    bool rendered = ran && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    png.clear();
    if (rendered) {
        std::ifstream file(output, std::ios::binary);
        png.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    if (in >= 0) unlink(input.c_str());
    if (out >= 0) unlink(output.c_str());
    if (rendered) return true;
    problem = !written ? "cannot write a temporary file in " + base.substr(0, base.rfind('/'))
              : ran    ? "dot failed to render " + path
                       : "cannot run dot (Debian package graphviz) to render " + path;
    return false;
}
