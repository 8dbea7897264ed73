// keltis --check: the whole store read as pelorin reads it, and what pelorin passes over.
#pragma once

#include <string>
#include <string_view>

namespace keltis {

// Checks `bytes` as pelorin checks a stream, and returns the report's lines: the counts of
// elements, attributes and interned strings, then one line for each thing that a conversion to
// text passes over (tokens before the first START_DOCUMENT, later START_DOCUMENT tokens, tokens
// of the unnamed kinds, attribute values hidden by a later one of the same name, bytes after
// END_DOCUMENT). Throws as keltis::Store does for a damaged stream.
std::string checkStore(std::string_view bytes);

}  // namespace keltis
