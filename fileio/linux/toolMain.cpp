/*
 * Hands the arguments to `run` and returns its result unchanged.
 */
#include "toolMain.h"

namespace fileio {

int toolMain(int argc, char** argv, int (*run)(int argc, char** argv)) { return run(argc, argv); }

}  // namespace fileio
