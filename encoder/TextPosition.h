// Line and column of a byte offset in the text being parsed, worked out only when an error is raised.
#pragma once

#include "abxErrors.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel {

// The error `message` at `offset` in `text`, with the offset's line and column as members; with
// `inMessage` the message names them too (" at line 3, column 7").
abx::ParseError parseErrorAt(std::string_view text, std::size_t offset, const std::string& message, bool inMessage);

}  // namespace vantrel
