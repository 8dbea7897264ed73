// The names of the data types as keltis and the Python module spell them ("INT", "INT_HEX", "BOOLEAN", ...).
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "AbxFormat.h"

namespace abx {

// Each type that a value can have, with its name; TRUE_VALUE and FALSE_VALUE share "BOOLEAN", and
// "BOOLEAN" reads back as TRUE_VALUE, the first of them.
inline constexpr std::array<std::pair<DataType, std::string_view>, 13> TYPE_NAMES{{
    {DataType::NULL_VALUE, "NULL"},
    {DataType::STRING, "STRING"},
    {DataType::INTERNED_STRING, "INTERNED_STRING"},
    {DataType::HEX_BYTES, "BYTES_HEX"},
    {DataType::BASE64_BYTES, "BYTES_BASE64"},
    {DataType::INT, "INT"},
    {DataType::HEX_INT, "INT_HEX"},
    {DataType::LONG, "LONG"},
    {DataType::HEX_LONG, "LONG_HEX"},
    {DataType::FLOAT, "FLOAT"},
    {DataType::DOUBLE, "DOUBLE"},
    {DataType::TRUE_VALUE, "BOOLEAN"},
    {DataType::FALSE_VALUE, "BOOLEAN"},
}};

// The type's name; "NO_TYPE" for a type that no value has.
constexpr std::string_view typeName(DataType type) {
    for (const auto& [t, name] : TYPE_NAMES)
        if (t == type) return name;
    return "NO_TYPE";
}

// The type of that name, nullopt for a name that is none.
constexpr std::optional<DataType> typeNamed(std::string_view name) {
    for (const auto& [t, n] : TYPE_NAMES)
        if (n == name) return t;
    return std::nullopt;
}

}  // namespace abx
