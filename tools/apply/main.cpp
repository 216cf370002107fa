/*
 * Sets up standard input and memory limits, then exits with runApply's status.
 */
#include "apply/ApplyRun.h"
#include "util/Memory.h"
#include "util/StandardInput.h"

int main(int argc, char** argv) {
    holdClosedStandardInput();  // before anything opens a file
    fitAllocatorToLimits();
    watchResidentMemory(physicalMemoryBudget());
    return runApply(argc, argv);
}
