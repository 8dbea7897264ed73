// The names of the data types on keltis's command line and in its output.
#pragma once

#include <optional>
#include <string_view>

#include "AbxFormat.h"

namespace keltis {

// "INT", "INT_HEX", "BOOLEAN" (for TRUE_VALUE and FALSE_VALUE), ...: the names that the Python
// module gives the types.
std::string_view typeName(abx::DataType type);
// The type of that name (TRUE_VALUE for "BOOLEAN"), nullopt for a name that is none.
std::optional<abx::DataType> typeNamed(std::string_view name);

}  // namespace keltis
