// Reads the text form of a typed value back into its payload: the inverse of renderValue.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "AbxFormat.h"
#include "NameHash.h"

namespace abx {

// The value of this type whose rendering (see renderValue) is exactly `text`, if there is one: its
// payload goes into `payload` (the form that renderValue reads) and the type to write it with is
// returned, which is `type` itself except for a boolean, whose text picks TRUE_VALUE or
// FALSE_VALUE. Any text is a STRING or INTERNED_STRING; other types take only the exact form they
// render ("7", not "07" or "+7"; "ff", not "FF"; six decimals for FLOAT and DOUBLE). The payload
// is left unspecified when nothing is returned.
std::optional<DataType> parseValue(DataType type, std::string_view text, std::string& payload);

// True when renderValue writes exactly `text` for this payload of a type other than STRING and
// INTERNED_STRING.
bool rendersTypedAs(DataType type, std::string_view payload, std::string_view text);

// True when renderValue writes exactly `text` for this payload; renders nothing into memory of its
// own. A string, the most common, is compared inline.
inline bool rendersAs(DataType type, std::string_view payload, std::string_view text) {
    if (type == DataType::STRING || type == DataType::INTERNED_STRING)
        return payload.size() == text.size() && sameBytes(payload.data(), text.data(), text.size());
    return rendersTypedAs(type, payload, text);
}

}  // namespace abx
