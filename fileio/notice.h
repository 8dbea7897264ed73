// One line on standard error about a file that a run found and left alone or put right.
#pragma once

#include <string>

namespace fileio {

// Writes `line` and a line end to standard error at once.
void notice(const std::string& line);

}  // namespace fileio
