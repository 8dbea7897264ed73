// Constants of the Android Binary XML stream, shared by the reader and the writer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace abx {

// Every stream starts with "ABX" and a zero byte.
inline constexpr std::array<unsigned char, 4> MAGIC{0x41, 0x42, 0x58, 0x00};

// Whether the bytes begin with the magic.
constexpr bool startsWithMagic(std::string_view bytes) {
    if (bytes.size() < MAGIC.size()) return false;
    for (std::size_t i = 0; i < MAGIC.size(); ++i)
        if (static_cast<unsigned char>(bytes[i]) != MAGIC[i]) return false;
    return true;
}

// Low four bits of a token byte.
enum class TokenKind : std::uint8_t {
    START_DOCUMENT = 0,
    END_DOCUMENT = 1,
    START_TAG = 2,
    END_TAG = 3,
    TEXT = 4,
    // 5 to 14 have no names; readers pass over them.
    ATTRIBUTE = 15,
};

// High four bits of a token byte: how the payload is encoded.
enum class DataType : std::uint8_t {
    NO_TYPE = 0,
    NULL_VALUE = 1,
    STRING = 2,
    INTERNED_STRING = 3,
    HEX_BYTES = 4,
    BASE64_BYTES = 5,
    INT = 6,
    HEX_INT = 7,
    LONG = 8,
    HEX_LONG = 9,
    FLOAT = 10,
    DOUBLE = 11,
    TRUE_VALUE = 12,
    FALSE_VALUE = 13,
    // 14 and 15 are unassigned.
};

constexpr TokenKind tokenKind(std::uint8_t token) { return static_cast<TokenKind>(token & 0x0F); }
constexpr DataType dataType(std::uint8_t token) { return static_cast<DataType>(token >> 4); }
constexpr std::uint8_t tokenByte(TokenKind kind, DataType type) {
    return static_cast<std::uint8_t>(static_cast<unsigned>(kind) | static_cast<unsigned>(type) << 4);
}

// An ATTRIBUTE's value has one of the types 1 to 13; a token of kind 5 to 14 carries nothing, a
// string or an int.
constexpr bool isAttributeType(DataType type) { return type != DataType::NO_TYPE && type <= DataType::FALSE_VALUE; }
constexpr bool isUnnamedKindType(DataType type) {
    return type == DataType::NO_TYPE || type == DataType::STRING || type == DataType::INTERNED_STRING || type == DataType::INT;
}

// An interned-string index of 0xFFFF announces a new string instead of naming an entry.
inline constexpr std::uint16_t NEW_STRING_MARKER = 0xFFFF;

// Lengths are 16-bit counts.
inline constexpr std::size_t MAX_STRING_LENGTH = 0xFFFF;
inline constexpr std::size_t MAX_BYTES_LENGTH = 0xFFFF;

// The longest token: an ATTRIBUTE whose name and value both define interned strings of the
// longest length (the token byte, then twice an index, a length and the string). A reader with
// at least this many bytes left before a token byte may read that token without bounds checks.
inline constexpr std::size_t LONGEST_TOKEN = 1 + 2 * (2 + 2 + MAX_STRING_LENGTH);

// Indices 0 to 0xFFFE can name table entries; 0xFFFF is the marker.
inline constexpr std::size_t MAX_INTERNED_STRINGS = 0xFFFF;

}  // namespace abx
