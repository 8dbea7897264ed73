/*
 * Translates data types to names and back by searching one table, so both directions share the
 * same spellings.
 */
#include "typeNames.h"

#include <array>
#include <utility>

namespace keltis {

namespace {

using abx::DataType;

// Order matters for the name that stands twice: typeNamed takes the first match, so TRUE_VALUE
// must stay ahead of FALSE_VALUE.
constexpr std::array<std::pair<DataType, std::string_view>, 13> TYPE_NAMES{{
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

}  // namespace

std::string_view typeName(DataType type) {
    for (const auto& [t, name] : TYPE_NAMES)
        if (t == type) return name;
    // This name is not in the table, so typeNamed does not read it back.
    return "NO_TYPE";
}

std::optional<DataType> typeNamed(std::string_view name) {
    for (const auto& [t, n] : TYPE_NAMES)
        if (n == name) return t;
    return std::nullopt;
}

}  // namespace keltis
