// The one place where a tool's run ends in failure: every error of a conversion, said once.
#pragma once

#include <functional>

#include "Tool.h"

namespace driver {

// Runs `conversion` and returns the exit status: 0 when it returns, 1 when it throws, after
// "Error: " and the message on standard error (the tool's words for fileio::OutputError,
// "Out of memory" for std::bad_alloc, what() for any other exception).
int runConversion(const Tool& tool, const std::function<void()>& conversion);

}  // namespace driver
