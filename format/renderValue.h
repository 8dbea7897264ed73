// The text of a typed attribute value, rendered from its payload when the value is written.
#pragma once

#include <cstddef>
#include <string_view>

#include "AbxFormat.h"

namespace abx {

// Writes the text of an attribute value of this type at `out`, which has room for at least
// renderedSize(type, payload) bytes; returns the end of the text. The payload is the value as it
// stands in the stream: the bytes of a string or byte array without their count, the 4 or 8
// big-endian bytes of a number, nothing for NULL_VALUE, TRUE_VALUE and FALSE_VALUE.
char* renderValue(DataType type, std::string_view payload, char* out);
// At least as many bytes as renderValue writes for this payload, WIDEST_NUMBER at most for a number
// (the integer part of the largest double has 309 digits; with sign, point and six decimals, less).
inline constexpr std::size_t WIDEST_NUMBER = 400;
inline std::size_t renderedSize(DataType type, std::string_view payload) {
    switch (type) {
    case DataType::STRING:
    case DataType::INTERNED_STRING: return payload.size();
    case DataType::HEX_BYTES: return payload.size() * 2;
    case DataType::BASE64_BYTES: return (payload.size() + 2) / 3 * 4;
    default: return WIDEST_NUMBER;
    }
}

// At least renderedSize(type, payload) for a payload of that size, whatever the type: a byte
// array's text takes at most two bytes per byte, a number's WIDEST_NUMBER.
inline constexpr std::size_t renderedBound(std::size_t payloadSize) { return 2 * payloadSize + WIDEST_NUMBER; }

}  // namespace abx

namespace pelorin {
using abx::renderedBound;
using abx::renderedSize;
using abx::renderValue;
}  // namespace pelorin
