// Reads the text form of a typed value back into its payload: the inverse of renderValue.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "AbxFormat.h"

namespace abx {

// The value of this type whose rendering (see renderValue) is exactly `text`, if there is one: its
// payload goes into `payload` (the form that renderValue reads) and the type to write it with is
// returned, which is `type` itself except for a boolean, whose text picks TRUE_VALUE or
// FALSE_VALUE. Any text is a STRING or INTERNED_STRING; other types take only the exact form they
// render ("7", not "07" or "+7"; "ff", not "FF"; six decimals for FLOAT and DOUBLE). The payload
// is left unspecified when nothing is returned.
std::optional<DataType> parseValue(DataType type, std::string_view text, std::string& payload);

// True when renderValue writes exactly `text` for this payload; renders nothing into memory of its own.
bool rendersAs(DataType type, std::string_view payload, std::string_view text);

}  // namespace abx
