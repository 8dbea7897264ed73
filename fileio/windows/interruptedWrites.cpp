#include "interruptedWrites.h"

namespace fileio {

// Windows writes no journal (see windows/OutputFile.cpp): there is nothing to restore.
std::vector<std::string> restoreInterruptedWrites(std::initializer_list<std::string>) { return {}; }

}  // namespace fileio
