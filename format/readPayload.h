// Where a typed payload ends: what follows a token byte of each data type, read through any reader of the stream.
#pragma once

#include <string_view>

#include "AbxFormat.h"
#include "abxErrors.h"

namespace abx {

// The payload that follows a token byte of this data type, as it stands in the stream: nothing
// for 0, NULL_VALUE, TRUE_VALUE and FALSE_VALUE; the bytes of a string (an INTERNED_STRING's
// index is not interpreted here) or of a byte array, without their count; the 4 or 8 bytes of a
// number. Throws DecodeError "Unexpected XML type" for types 14 and 15. `reader` provides
// readString(), readBytes() and readRun(count, message), which throws message when fewer are left.
template <typename Reader>
std::string_view readPayload(Reader& reader, DataType type) {
    switch (type) {
    case DataType::NO_TYPE:
    case DataType::NULL_VALUE:
    case DataType::TRUE_VALUE:
    case DataType::FALSE_VALUE: return {};
    case DataType::STRING:
    case DataType::INTERNED_STRING: return reader.readString();
    case DataType::HEX_BYTES:
    case DataType::BASE64_BYTES: return reader.readBytes();
    case DataType::INT:
    case DataType::HEX_INT: return reader.readRun(4, "Could not read int");
    case DataType::LONG:
    case DataType::HEX_LONG: return reader.readRun(8, "Could not read long");
    case DataType::FLOAT: return reader.readRun(4, "Could not read float");
    case DataType::DOUBLE: return reader.readRun(8, "Could not read double");
    default: throw DecodeError("Unexpected XML type");
    }
}

}  // namespace abx
