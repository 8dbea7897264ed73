// One line on standard error about a file that a run found and left alone or put right.
#pragma once

#include <string>

namespace fileio {

// Writes `line` and a line end to standard error at once; a line said before in this run is not
// said again.
void notice(const std::string& line);

}  // namespace fileio
