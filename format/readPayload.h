// Where a typed payload ends: what follows a token byte of each data type, read through any reader of the stream.
#pragma once

#include <string_view>

#include "AbxFormat.h"
#include "abxErrors.h"

namespace abx {

// Whether the payload of this data type is a 16-bit count and that many bytes: a string (an
// INTERNED_STRING's index is not interpreted here) or a byte array.
constexpr bool hasCountedPayload(DataType type) {
    return type == DataType::STRING || type == DataType::INTERNED_STRING || type == DataType::HEX_BYTES ||
           type == DataType::BASE64_BYTES;
}

// What a payload is read as: a token's payload as it stands, or an ATTRIBUTE's value.
enum class PayloadOf { TOKEN, ATTRIBUTE };

// The payload that follows a token byte of this data type, as it stands in the stream: nothing
// for 0, NULL_VALUE, TRUE_VALUE and FALSE_VALUE; the bytes of a string (an INTERNED_STRING's
// index is not interpreted here) or of a byte array, without their count; the 4 or 8 bytes of a
// number. Throws DecodeError "Unexpected XML type" for types 14 and 15. As an ATTRIBUTE's value
// (OF), an INTERNED_STRING is an interned string, and 0, 14 and 15 throw "Unexpected attribute
// data type", reading nothing. `reader` provides readString<CHECKED>(), readBytes<CHECKED>(),
// readRun<CHECKED>(count, message), which throws message when fewer are left, and for an
// ATTRIBUTE readInternedString<CHECKED>(); with CHECKED false, a reader may leave its bounds
// checks out. Inlined always: on the decoder's path for every attribute, a call costs more than
// the switch.
template <bool CHECKED = true, PayloadOf OF = PayloadOf::TOKEN, typename Reader>
[[gnu::always_inline]] inline std::string_view readPayload(Reader& reader, DataType type) {
    switch (type) {
    case DataType::NO_TYPE:
        if constexpr (OF == PayloadOf::ATTRIBUTE) throw DecodeError("Unexpected attribute data type");  // 0 names no encoding
        return {};
    case DataType::NULL_VALUE:
    case DataType::TRUE_VALUE:
    case DataType::FALSE_VALUE: return {};
    case DataType::STRING: return reader.template readString<CHECKED>();
    case DataType::INTERNED_STRING:
        if constexpr (OF == PayloadOf::ATTRIBUTE) return reader.template readInternedString<CHECKED>();
        return reader.template readString<CHECKED>();
    case DataType::HEX_BYTES:
    case DataType::BASE64_BYTES: return reader.template readBytes<CHECKED>();
    case DataType::INT:
    case DataType::HEX_INT: return reader.template readRun<CHECKED>(4, "Could not read int");
    case DataType::LONG:
    case DataType::HEX_LONG: return reader.template readRun<CHECKED>(8, "Could not read long");
    case DataType::FLOAT: return reader.template readRun<CHECKED>(4, "Could not read float");
    case DataType::DOUBLE: return reader.template readRun<CHECKED>(8, "Could not read double");
    default:  // 14 and 15 are unassigned
        if constexpr (OF == PayloadOf::ATTRIBUTE) throw DecodeError("Unexpected attribute data type");
        throw DecodeError("Unexpected XML type");
    }
}

}  // namespace abx
