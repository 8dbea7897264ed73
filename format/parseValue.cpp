/*
 * Turns text into the big-endian payload of a typed value, and tells whether a payload renders to
 * a given text. Parsing happens in two steps: a lenient parser for the type fills the payload,
 * then that payload is compared with the text, so a spelling the parser tolerates but the renderer
 * would not write is refused. Integers are compared by reading the text as a number,
 * floating-point values by rendering them into a small buffer, and byte arrays piece by piece. The
 * functions share no mutable state; the caller's payload string is the only output besides the
 * returned type.
 */
#include "parseValue.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <system_error>

#include "ByteOrder.h"
#include "NameHash.h"
#include "renderValue.h"

#if !(defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L)
#include <clocale>
#endif

namespace abx {

namespace {

// Whole text only: from_chars stops at the first byte that is not part of the number.
template <typename Number, typename... Base>
bool parseNumber(std::string_view text, Number& value, Base... base) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, base...);
    // An out-of-range number sets error, so "2147483648" fails as an INT instead of wrapping. For
    // base 16 the digits "FF" and "0f" pass here and are refused by the later comparison.
    return error == std::errc() && stop == end && !text.empty();
}

// Without floating-point from_chars (libc++ before LLVM 20), strtod, which expects the locale's
// decimal point where the text has '.'.
template <typename Float>
bool parseFloat(std::string_view text, Float& value) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    return parseNumber(text, value);
#else
    // strtod needs a terminating NUL, which a string_view does not promise, and the decimal point
    // has to be replaced in the text anyway.
    std::string copy(text);
    if (const std::size_t point = copy.find('.'); point != std::string::npos) copy.replace(point, 1, std::localeconv()->decimal_point);
    char* stop = nullptr;
    if constexpr (sizeof(Float) == 4)
        value = std::strtof(copy.c_str(), &stop);
    else
        value = std::strtod(copy.c_str(), &stop);
    // For empty text stop equals the end as well, so emptiness needs its own test. A NUL inside
    // the text ends strtod early, leaving stop short of the end.
    return !copy.empty() && stop == copy.c_str() + copy.size();
#endif
}

void putBigEndian(std::string& payload, std::uint64_t value, int bytes) {
    payload.resize(static_cast<std::size_t>(bytes));
    // Filled from the last byte backwards, lowest bits first: 0x0102 in 4 bytes gives 00 00 01 02.
    for (int i = bytes - 1; i >= 0; --i, value >>= 8) payload[static_cast<std::size_t>(i)] = static_cast<char>(value & 0xFF);
}

// The value of each byte as a digit in base 16 (lowercase only), 16 for a byte that is none.
constexpr std::array<std::uint8_t, 256> HEX_DIGITS = [] {
    std::array<std::uint8_t, 256> digits{};
    digits.fill(16);
    for (int i = 0; i < 16; ++i) digits[static_cast<std::size_t>("0123456789abcdef"[i])] = static_cast<std::uint8_t>(i);
    return digits;
}();

int hexDigit(char c) {
    // The cast to unsigned char keeps bytes from 0x80 up from becoming negative indexes where char
    // is signed.
    const unsigned digit = HEX_DIGITS[static_cast<unsigned char>(c)];
    return digit < 16 ? static_cast<int>(digit) : -1;
}

// Whether `text` is what to_chars writes for a number of this magnitude in this base: lowercase
// digits without leading zeros, after a '-' when negative. Read as a number, nothing rendered.
template <unsigned BASE>
bool isNumberText(std::uint64_t magnitude, bool negative, std::string_view text) {
    // Nineteen digits are enough for base 10, because the largest magnitude isDecimalText passes
    // is 2^63, 9223372036854775808. Nineteen nines still fit in 64 bits, so the loop below cannot
    // overflow.
    constexpr std::size_t MOST_DIGITS = BASE == 10 ? 19 : 16;  // of a 64-bit magnitude; more would overflow
    const std::size_t first = negative ? 1 : 0;
    // The size test comes first, so text[0] and text[first] exist when they are read; a lone "-"
    // stops there.
    if (text.size() <= first || text.size() - first > MOST_DIGITS || (negative && text[0] != '-') ||
        (text[first] == '0' && text.size() - first > 1))
        return false;
    std::uint64_t value = 0;
    for (std::size_t at = first; at < text.size(); ++at) {
        const unsigned char byte = static_cast<unsigned char>(text[at]);
        // A byte below '0' wraps around to a huge unsigned value, so the one compare with BASE
        // refuses bytes on both sides of the digits.
        const unsigned digit = BASE == 10 ? byte - unsigned{'0'} : HEX_DIGITS[byte];
        if (digit >= BASE) return false;
        value = value * BASE + digit;
    }
    return value == magnitude;
}

template <typename Signed>
bool isDecimalText(Signed value, std::string_view text) {
    // Widening to 64 bits with the sign and negating as unsigned avoids signed overflow at the
    // minimum: for an INT of -2147483648, 0 - 0xFFFFFFFF80000000 is 2147483648.
    const auto magnitude = static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
    return isNumberText<10>(value < 0 ? 0 - magnitude : magnitude, value < 0, text);
}

bool parseHexBytes(std::string_view text, std::string& payload) {
    if (text.size() % 2 != 0 || text.size() / 2 > MAX_BYTES_LENGTH) return false;
    payload.resize(text.size() / 2);
    for (std::size_t i = 0; i < payload.size(); ++i) {
        const int high = hexDigit(text[2 * i]);
        const int low = hexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        payload[i] = static_cast<char>(high << 4 | low);
    }
    return true;
}

int base64Digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Groups of four digits; "=" only ends the last one. Bits that the padding leaves over must be
// zero, which the rendering check after the decode settles.
bool parseBase64(std::string_view text, std::string& payload) {
    if (text.size() % 4 != 0) return false;
    payload.clear();
    payload.reserve(text.size() / 4 * 3);
    for (std::size_t at = 0; at < text.size(); at += 4) {
        const bool last = at + 4 == text.size();
        // Only '=' at the very end of the text counts as padding. Anywhere else, as in "QQ=A" or
        // an earlier group, it reaches base64Digit and fails as a non-digit.
        const std::size_t padding = last ? (text[at + 3] == '=') + (text[at + 3] == '=' && text[at + 2] == '=') : 0;
        std::uint32_t group = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            // Padding positions add zero bits, so the group always holds 24 bits. "QQ==" is 16,
            // 16, 0, 0, which gives 0x410000 and the single byte 0x41. "QR==" yields the same
            // byte, but renders as "QQ==" and so is refused later.
            const int digit = i < 4 - padding ? base64Digit(text[at + i]) : 0;
            if (digit < 0) return false;
            group = group << 6 | static_cast<std::uint32_t>(digit);
        }
        payload.push_back(static_cast<char>(group >> 16));
        if (padding < 2) payload.push_back(static_cast<char>(group >> 8 & 0xFF));
        if (padding < 1) payload.push_back(static_cast<char>(group & 0xFF));
    }
    // Checked after decoding, since the padding decides the exact size.
    return payload.size() <= MAX_BYTES_LENGTH;
}

bool parsePayload(DataType type, std::string_view text, std::string& payload) {
    switch (type) {
    case DataType::HEX_BYTES: return parseHexBytes(text, payload);
    case DataType::BASE64_BYTES: return parseBase64(text, payload);
    case DataType::INT:
    case DataType::HEX_INT: {
        std::uint32_t bits = 0;
        std::int32_t value = 0;
        // Hexadecimal is read as unsigned because it stands for the bit pattern: "ffffffff" fits
        // 32 unsigned bits but would be out of range for a signed value.
        if (type == DataType::INT ? !parseNumber(text, value) : !parseNumber(text, bits, 16)) return false;
        putBigEndian(payload, type == DataType::INT ? static_cast<std::uint32_t>(value) : bits, 4);
        return true;
    }
    case DataType::LONG:
    case DataType::HEX_LONG: {
        std::uint64_t bits = 0;
        std::int64_t value = 0;
        if (type == DataType::LONG ? !parseNumber(text, value) : !parseNumber(text, bits, 16)) return false;
        putBigEndian(payload, type == DataType::LONG ? static_cast<std::uint64_t>(value) : bits, 8);
        return true;
    }
    case DataType::FLOAT: {
        float value = 0;
        if (!parseFloat(text, value)) return false;
        // The bit pattern is stored, not a converted number. Text that float cannot hold is caught
        // by the rendering: "16777217.000000" parses to 16777216 and renders differently.
        putBigEndian(payload, std::bit_cast<std::uint32_t>(value), 4);
        return true;
    }
    case DataType::DOUBLE: {
        double value = 0;
        if (!parseFloat(text, value)) return false;
        putBigEndian(payload, std::bit_cast<std::uint64_t>(value), 8);
        return true;
    }
    default: return false;
    }
}

// rendersTypedAs for a byte array, out of line: its buffer would slow down the calls for other types.
[[gnu::noinline]] bool rendersBytesAs(DataType type, std::string_view payload, std::string_view text) {
    // In pieces of whole groups (3 bytes give 4 digits), compared as they are rendered.
    if (text.size() != renderedSize(type, payload)) return false;
    // A multiple of 3, so Base64 padding can appear only in the last piece. 1536 bytes give 3072
    // hexadecimal or 2048 Base64 digits, and the buffer is sized for the larger.
    constexpr std::size_t PIECE = 3 * 512;
    char rendered[PIECE * 2];
    for (std::size_t at = 0; at < payload.size(); at += PIECE) {
        const std::string_view bytes = payload.substr(at, PIECE);
        const std::size_t size = static_cast<std::size_t>(renderValue(type, bytes, rendered) - rendered);
        if (text.substr(0, size) != std::string_view(rendered, size)) return false;
        // What is left of text always starts where the next piece's rendering should, and the size
        // compare at the top rules out a leftover tail after the loop.
        text.remove_prefix(size);
    }
    return true;
}

}  // namespace

std::optional<DataType> parseValue(DataType type, std::string_view text, std::string& payload) {
    switch (type) {
    case DataType::STRING:
    case DataType::INTERNED_STRING: payload.assign(text); return type;
    case DataType::NULL_VALUE:
        if (text != "null") return std::nullopt;
        payload.clear();
        return type;
    case DataType::TRUE_VALUE:
    case DataType::FALSE_VALUE:
        if (text != "true" && text != "false") return std::nullopt;
        payload.clear();
        return text == "true" ? DataType::TRUE_VALUE : DataType::FALSE_VALUE;
    default:
        // Parsed leniently, then held to the exact rendering.
        if (!parsePayload(type, text, payload) || !rendersAs(type, payload, text)) return std::nullopt;
        return type;
    }
}

bool rendersTypedAs(DataType type, std::string_view payload, std::string_view text) {
    switch (type) {
    case DataType::STRING:
    case DataType::INTERNED_STRING: return sameBytes(payload, text);
    case DataType::HEX_BYTES:
    case DataType::BASE64_BYTES: return rendersBytesAs(type, payload, text);
    // The cast to a signed type restores the sign: payload FF FF FF FF is -1 here, while as a
    // HEX_INT it is "ffffffff".
    case DataType::INT: return isDecimalText(static_cast<std::int32_t>(bigEndian32(payload)), text);
    case DataType::HEX_INT: return isNumberText<16>(bigEndian32(payload), false, text);
    case DataType::LONG: return isDecimalText(static_cast<std::int64_t>(bigEndian64(payload)), text);
    case DataType::HEX_LONG: return isNumberText<16>(bigEndian64(payload), false, text);
    case DataType::NULL_VALUE: return text == "null";
    case DataType::TRUE_VALUE: return text == "true";
    case DataType::FALSE_VALUE: return text == "false";
    case DataType::FLOAT:
    case DataType::DOUBLE: {
        // Many float values share one six-decimal text, so the digits are rendered and compared
        // instead of parsing the text and comparing numbers.
        char rendered[WIDEST_NUMBER];
        return sameBytes(text, std::string_view(rendered, static_cast<std::size_t>(renderValue(type, payload, rendered) - rendered)));
    }
    default: return false;
    }
}

}  // namespace abx
