// The text of a typed attribute value, rendered from its payload when the value is written.
#pragma once

#include <cstddef>
#include <string_view>

#include "AbxFormat.h"

namespace pelorin {

// Writes the text of a payload that AbxReader::readAttributeValue returned for this type at `out`,
// which has room for at least renderedSize(type, payload) bytes; returns the end of the text.
char* renderValue(abx::DataType type, std::string_view payload, char* out);
// At least as many bytes as renderValue writes for this payload.
std::size_t renderedSize(abx::DataType type, std::string_view payload);

}  // namespace pelorin
