#include "apply/ApplyRun.h"
#include "util/Memory.h"

int main(int argc, char** argv) {
    fitAllocatorToLimits();
    watchResidentMemory(physicalMemoryBudget());
    return runApply(argc, argv);
}
