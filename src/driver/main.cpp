#include "driver/Run.h"

int main(int argc, char** argv) { return runVexil(argc, argv); }
