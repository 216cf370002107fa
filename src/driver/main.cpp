#include "driver/Run.h"

int main(int argc, char** argv) { return closeStandardOutput(runVexil(argc, argv)); }
