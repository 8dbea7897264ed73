// Byte classes of XML text, looked up in one 256-entry table.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace abx {

inline constexpr std::uint8_t SPACE = 1;     // 0x20 and 0x09 to 0x0D; never a byte of 0x80 or above
inline constexpr std::uint8_t NAME_END = 2;  // ends a tag name: the whitespace bytes, '/' and '>'
// Ends an attribute name: the whitespace bytes, '=', and the bytes no name may hold (quotes, '<', '>').
inline constexpr std::uint8_t ATTRIBUTE_NAME_END = 4;

constexpr std::array<std::uint8_t, 256> makeByteClasses() {
    std::array<std::uint8_t, 256> table{};
    for (unsigned char c : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20}) table[c] |= SPACE;
    for (unsigned char c : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x2F, 0x3E}) table[c] |= NAME_END;  // and '/', '>'
    for (unsigned char c : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x22, 0x27, 0x3C, 0x3D, 0x3E})  // quotes, "<=>"
        table[c] |= ATTRIBUTE_NAME_END;
    return table;
}

inline constexpr std::array<std::uint8_t, 256> BYTE_CLASSES = makeByteClasses();

// Index with unsigned char: plain char is signed on some targets.
constexpr bool isSpace(char c) { return (BYTE_CLASSES[static_cast<unsigned char>(c)] & SPACE) != 0; }
constexpr bool isNameEnd(char c) { return (BYTE_CLASSES[static_cast<unsigned char>(c)] & NAME_END) != 0; }
constexpr bool isAttributeNameEnd(char c) {
    return (BYTE_CLASSES[static_cast<unsigned char>(c)] & ATTRIBUTE_NAME_END) != 0;
}

// True for character data of whitespace only, the empty string included.
constexpr bool isBlank(std::string_view text) {
    for (const char c : text)
        if (!isSpace(c)) return false;
    return true;
}

}  // namespace abx
