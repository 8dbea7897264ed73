// The characters of XML 1.0 as UTF-8: which code points a document may hold and which make up a
// name, and the UTF-8 form of a code point; for vantrel's XML mode and what pelorin's writes.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ByteScan.h"

namespace abx {

// The code point of the UTF-8 sequence that starts at `at`, and its length in bytes; a length of 0
// for bytes that are not UTF-8 (a stray continuation byte, a cut or overlong sequence, a surrogate,
// beyond U+10FFFF).
struct DecodedCharacter {
    char32_t codePoint;
    std::size_t length;
};

// White space of XML 1.0 (its S): space, tab, LF and CR, and no other byte.
constexpr bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Char of XML 1.0: tab, LF, CR, U+0020 to U+D7FF, U+E000 to U+FFFD, U+10000 to U+10FFFF.
constexpr bool isXmlChar(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// The character at `at` (see DecodedCharacter).
inline DecodedCharacter decodeUtf8(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t c = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07, least = 0x10000;
    } else {
        return {0, 0};
    }
    if (text.size() - at < length) return {0, 0};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return {0, 0};
        c = c << 6 | (byte(i) & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0, 0};
    return {c, length};
}

// NameStartChar and NameChar of XML 1.0 (fifth edition).
inline bool isNameStartChar(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ':' || c == '_' || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

inline bool isNameChar(char32_t c) {
    return isNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// The length of the Name (or, with `nmtoken`, the Nmtoken) at `at`: 0 when none starts there.
// The ASCII bytes of names: 1 for those that may start one, 2 for those that may follow.
inline constexpr std::array<std::uint8_t, 128> ASCII_NAME_BYTES = [] {
    std::array<std::uint8_t, 128> table{};
    for (int c = 0; c < 128; ++c) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':') table[c] = 3;
        if ((c >= '0' && c <= '9') || c == '-' || c == '.') table[c] = 2;
    }
    return table;
}();

inline std::size_t nameLength(std::string_view text, std::size_t at, bool nmtoken = false) {
    std::size_t end = at;
    while (end < text.size()) {
        const auto byte = static_cast<unsigned char>(text[end]);
        // The common case first: ASCII letters, digits and punctuation of names.
        if (byte < 0x80) {
            if ((ASCII_NAME_BYTES[byte] & (end > at || nmtoken ? 2 : 1)) == 0) break;
            ++end;
            continue;
        }
        const DecodedCharacter c = decodeUtf8(text, end);
        if (c.length == 0 || !(end > at || nmtoken ? isNameChar(c.codePoint) : isNameStartChar(c.codePoint))) break;
        end += c.length;
    }
    return end - at;
}

// Whether all of `bytes` is UTF-8 made of characters XML 1.0 allows; else the offset of the first
// byte that is not, in `badAt`.
inline bool isXmlText(std::string_view bytes, std::size_t& badAt) {
    const char* const end = bytes.data() + bytes.size();
    for (std::size_t i = 0; i < bytes.size();) {
        i = static_cast<std::size_t>(scan::findMarked<true>(bytes.data() + i, end, 0, 0, 0, 0) - bytes.data());  // ASCII from 0x20 passed over
        if (i == bytes.size()) break;
        const DecodedCharacter c = decodeUtf8(bytes, i);
        if (c.length == 0 || !isXmlChar(c.codePoint)) {
            badAt = i;
            return false;
        }
        i += c.length;
    }
    return true;
}

// Appends the UTF-8 form of a code point.
inline void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The code point that a character reference's body ("#233" or "#xE9", between '&' and ';')
// names, with any number of leading zeros; 0 for a body that is not a character reference, and
// BEYOND_UNICODE for one that names no character.
inline constexpr char32_t BEYOND_UNICODE = 0x110000;
inline char32_t characterReference(std::string_view body) {
    const bool hex = body.starts_with("#x");
    const std::string_view digits = body.substr(hex ? 2 : 1);
    if (!body.starts_with('#') || digits.empty()) return 0;
    char32_t code = 0;
    for (const char d : digits) {
        const char lower = static_cast<char>(d | 0x20);
        if (d >= '0' && d <= '9') code = code * (hex ? 16 : 10) + static_cast<char32_t>(d - '0');
        else if (hex && lower >= 'a' && lower <= 'f') code = code * 16 + static_cast<char32_t>(lower - 'a' + 10);
        else return 0;
        code = std::min(code, BEYOND_UNICODE);  // saturates, so that no count of digits overflows
    }
    return code;
}

// The character of a predefined entity (lt, gt, amp, apos, quot), or 0.
inline char predefinedEntity(std::string_view name) {
    if (name == "lt") return '<';
    if (name == "gt") return '>';
    if (name == "amp") return '&';
    if (name == "apos") return '\'';
    if (name == "quot") return '"';
    return 0;
}


inline bool isName(std::string_view bytes) { return !bytes.empty() && nameLength(bytes, 0) == bytes.size(); }

}  // namespace abx
