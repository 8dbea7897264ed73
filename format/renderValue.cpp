#include "renderValue.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "ByteOrder.h"

namespace abx {

namespace {

// The integer part of the largest double has 309 digits; with sign, point and six decimals, less.

std::uint32_t payload32(std::string_view payload) {
    return bigEndian32(reinterpret_cast<const unsigned char*>(payload.data()));
}

std::uint64_t payload64(std::string_view payload) {
    return bigEndian64(reinterpret_cast<const unsigned char*>(payload.data()));
}

template <typename Number, typename... Format>
char* formatNumber(char* out, Number value, Format... format) {
    return std::to_chars(out, out + WIDEST_NUMBER, value, format...).ptr;
}

// Same text as printf's "%f", but independent of the locale.
char* fixedPoint(char* out, double value) { return formatNumber(out, value, std::chars_format::fixed, 6); }

char* hexBytes(char* out, std::string_view bytes) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        *out++ = DIGITS[byte >> 4];
        *out++ = DIGITS[byte & 0x0F];
    }
    return out;
}

char* base64(char* out, std::string_view bytes) {
    static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t left = bytes.size();
    for (; left >= 3; left -= 3, in += 3, out += 4) {
        const std::uint32_t group = std::uint32_t{in[0]} << 16 | std::uint32_t{in[1]} << 8 | in[2];
        out[0] = ALPHABET[group >> 18];
        out[1] = ALPHABET[group >> 12 & 0x3F];
        out[2] = ALPHABET[group >> 6 & 0x3F];
        out[3] = ALPHABET[group & 0x3F];
    }
    if (left > 0) {  // one or two bytes remain: three or two digits, then '=' padding
        const std::uint32_t group = std::uint32_t{in[0]} << 16 | (left == 2 ? std::uint32_t{in[1]} << 8 : 0);
        out[0] = ALPHABET[group >> 18];
        out[1] = ALPHABET[group >> 12 & 0x3F];
        out[2] = left == 2 ? ALPHABET[group >> 6 & 0x3F] : '=';
        out[3] = '=';
        out += 4;
    }
    return out;
}

char* literal(char* out, std::string_view text) { return std::copy(text.begin(), text.end(), out); }

}  // namespace

std::size_t renderedSize(DataType type, std::string_view payload) {
    switch (type) {
    case DataType::STRING:
    case DataType::INTERNED_STRING: return payload.size();
    case DataType::HEX_BYTES: return payload.size() * 2;
    case DataType::BASE64_BYTES: return (payload.size() + 2) / 3 * 4;
    default: return WIDEST_NUMBER;
    }
}

char* renderValue(DataType type, std::string_view payload, char* out) {
    switch (type) {
    case DataType::NULL_VALUE: return literal(out, "null");
    case DataType::STRING:
    case DataType::INTERNED_STRING: return literal(out, payload);
    case DataType::HEX_BYTES: return hexBytes(out, payload);
    case DataType::BASE64_BYTES: return base64(out, payload);
    case DataType::INT: return formatNumber(out, static_cast<std::int32_t>(payload32(payload)));
    case DataType::HEX_INT: return formatNumber(out, payload32(payload), 16);
    case DataType::LONG: return formatNumber(out, static_cast<std::int64_t>(payload64(payload)));
    case DataType::HEX_LONG: return formatNumber(out, payload64(payload), 16);
    case DataType::FLOAT: return fixedPoint(out, std::bit_cast<float>(payload32(payload)));
    case DataType::DOUBLE: return fixedPoint(out, std::bit_cast<double>(payload64(payload)));
    case DataType::TRUE_VALUE: return literal(out, "true");
    case DataType::FALSE_VALUE: return literal(out, "false");
    default: return out;
    }
}


}  // namespace abx
