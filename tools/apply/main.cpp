#include "apply/ApplyRun.h"
#include "util/StandardInput.h"

int main(int argc, char** argv) {
    holdClosedStandardInput();  // before anything opens a file
    return runApply(argc, argv);
}
