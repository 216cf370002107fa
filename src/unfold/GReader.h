#ifndef VEXIL_UNFOLD_GREADER_H
#define VEXIL_UNFOLD_GREADER_H

#include <string>
#include <vector>

#include "model/StgNet.h"

// A message of the reader, with the file name and line already in front ("net.g:12: ...").
struct Diagnostic {
    bool error = false;  // false for a warning
    std::string text;
};

// Reads the text of an STG in the .g format. Places are numbered explicit ones
// first, in order of appearance, then implicit ones; transitions in order of
// first appearance. Returns false after an error; the net is then not usable.
bool parseGText(const std::string& text, const std::string& fileName, StgNet& net,
                std::vector<Diagnostic>& messages);

// The same for a file, or the standard input for "-"; an unreadable file is an error.
bool readGFile(const std::string& path, StgNet& net, std::vector<Diagnostic>& messages);

// Passes the messages, in order, to reportError and reportWarning.
void reportDiagnostics(const std::vector<Diagnostic>& messages);

#endif
