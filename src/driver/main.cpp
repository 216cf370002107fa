/*
 * Prepares memory handling before the run and closes stdout after it.
 */
#include "driver/Run.h"
#include "util/Memory.h"

int main(int argc, char** argv) {
    fitAllocatorToLimits();
    watchResidentMemory(physicalMemoryBudget());
    return closeStandardOutput(runVexil(argc, argv));
}
