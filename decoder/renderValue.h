#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "AbxFormat.h"
#include "AbxReader.h"

namespace pelorin {

// Reads the value of an ATTRIBUTE token of the given data type and returns its payload as it
// stands in the stream (the string's bytes, the raw number or byte array; empty for the types
// without payload), a view that lives as long as the reader. Throws "Unexpected attribute data
// type" for data types 0, 14 and 15.
std::string_view readAttributeValue(AbxReader& reader, abx::DataType type);

// The most bytes that renderValue writes for any payload (a 65535-byte array as hexadecimal).
inline constexpr std::size_t LONGEST_RENDERED_VALUE = 2 * 65535;

// Writes the text of a payload that readAttributeValue returned for this type at `out`, which has
// room for at least renderedSize(type, payload) bytes; returns the end of the text.
char* renderValue(abx::DataType type, std::string_view payload, char* out);
// At least as many bytes as renderValue writes for this payload.
std::size_t renderedSize(abx::DataType type, std::string_view payload);

// The text of a payload, in a string of its own.
std::string renderAttributeValue(abx::DataType type, std::string_view payload);

}  // namespace pelorin
