#include "apply/ApplyRun.h"

int main(int argc, char** argv) { return runApply(argc, argv); }
