/*
 * Renders one attribute payload as text: the data type picks both the read that consumes the
 * payload and the formatter for it. Formatters reserve the greatest length they may need in the
 * arena, write there and commit the length used, so nothing else may use the arena between the two
 * calls. Fixed words and interned strings bypass the arena.
 */
#include "renderAttributeValue.h"

#include <charconv>
#include <cstdint>
#include <string_view>

#include "AbxDecodeError.h"

namespace pelorin {

namespace {

template <typename Number, typename... Format>
std::string_view formatNumber(TextArena& arena, Number value, Format... format) {
    // The largest double has 309 integer digits; with a sign, the point and six decimals that
    // makes 317 characters, so std::to_chars cannot run out of room and its error code is not
    // consulted.
    constexpr std::size_t widest = 400;  // the integer part of the largest double, and more
    char* digits = arena.reserve(widest);
    const auto result = std::to_chars(digits, digits + widest, value, format...);
    return arena.commit(static_cast<std::size_t>(result.ptr - digits));
}

// Same text as printf's "%f", but independent of the locale.
std::string_view fixedPoint(TextArena& arena, double value) {
    return formatNumber(arena, value, std::chars_format::fixed, 6);
}

std::string_view hexBytes(TextArena& arena, std::string_view bytes) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    char* out = arena.reserve(bytes.size() * 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        out[2 * i] = DIGITS[byte >> 4];
        out[2 * i + 1] = DIGITS[byte & 0x0F];
    }
    return arena.commit(bytes.size() * 2);
}

std::string_view base64(TextArena& arena, std::string_view bytes) {
    static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Rounds up to whole groups of three bytes, dividing before multiplying: 4 bytes give 6 / 3 *
    // 4 = 8 characters, and none give 0.
    const std::size_t length = (bytes.size() + 2) / 3 * 4;
    char* out = arena.reserve(length);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t left = bytes.size();
    for (; left >= 3; left -= 3, in += 3, out += 4) {
        const std::uint32_t group = std::uint32_t{in[0]} << 16 | std::uint32_t{in[1]} << 8 | in[2];
        out[0] = ALPHABET[group >> 18];
        out[1] = ALPHABET[group >> 12 & 0x3F];
        out[2] = ALPHABET[group >> 6 & 0x3F];
        out[3] = ALPHABET[group & 0x3F];
    }
    // The missing bytes count as zero bits: a lone 0x4D makes the group 0x4D0000, whose first two
    // digits are 19 and 16, written "TQ==".
    if (left > 0) {  // one or two bytes remain: three or two digits, then '=' padding
        const std::uint32_t group = std::uint32_t{in[0]} << 16 | (left == 2 ? std::uint32_t{in[1]} << 8 : 0);
        out[0] = ALPHABET[group >> 18];
        out[1] = ALPHABET[group >> 12 & 0x3F];
        out[2] = left == 2 ? ALPHABET[group >> 6 & 0x3F] : '=';
        out[3] = '=';
    }
    return arena.commit(length);
}

}  // namespace

std::string_view renderAttributeValue(AbxReader& reader, abx::DataType type, TextArena& arena) {
    using abx::DataType;
    switch (type) {
    case DataType::NULL_VALUE: return "null";
    case DataType::STRING: return arena.copy(reader.readString());
    case DataType::INTERNED_STRING: return reader.readInternedString();
    case DataType::HEX_BYTES: return hexBytes(arena, reader.readBytes());
    case DataType::BASE64_BYTES: return base64(arena, reader.readBytes());
    case DataType::INT: return formatNumber(arena, reader.readInt());
    // Unsigned, because std::to_chars would write a negative number with a minus sign: -1 becomes
    // "ffffffff", not "-1". There is no prefix or zero padding.
    case DataType::HEX_INT: return formatNumber(arena, static_cast<std::uint32_t>(reader.readInt()), 16);
    case DataType::LONG: return formatNumber(arena, reader.readLong());
    case DataType::HEX_LONG: return formatNumber(arena, static_cast<std::uint64_t>(reader.readLong()), 16);
    case DataType::FLOAT: return fixedPoint(arena, reader.readFloat());
    case DataType::DOUBLE: return fixedPoint(arena, reader.readDouble());
    case DataType::TRUE_VALUE: return "true";
    case DataType::FALSE_VALUE: return "false";
    default: throw AbxDecodeError("Unexpected attribute data type");
    }
}

}  // namespace pelorin
