#include "renderAttributeValue.h"

#include <charconv>
#include <cstdint>
#include <string_view>
#include <system_error>

#include "AbxDecodeError.h"

namespace pelorin {

namespace {

template <typename Number, typename... Format>
std::string formatNumber(Number value, Format... format) {
    char digits[400];  // wide enough for the integer part of the largest double
    const auto result = std::to_chars(digits, digits + sizeof digits, value, format...);
    return {digits, result.ptr};
}

// Same text as printf's "%f", but independent of the locale.
std::string fixedPoint(double value) { return formatNumber(value, std::chars_format::fixed, 6); }

std::string hexBytes(std::string_view bytes) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text(bytes.size() * 2, '\0');
    char* out = text.data();
    for (unsigned char byte : bytes) {
        *out++ = DIGITS[byte >> 4];
        *out++ = DIGITS[byte & 0x0F];
    }
    return text;
}

std::string base64(std::string_view bytes) {
    static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text((bytes.size() + 2) / 3 * 4, '=');
    char* out = text.data();
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t left = bytes.size();
    for (; left >= 3; left -= 3, in += 3, out += 4) {
        const std::uint32_t group = std::uint32_t{in[0]} << 16 | std::uint32_t{in[1]} << 8 | in[2];
        out[0] = ALPHABET[group >> 18];
        out[1] = ALPHABET[group >> 12 & 0x3F];
        out[2] = ALPHABET[group >> 6 & 0x3F];
        out[3] = ALPHABET[group & 0x3F];
    }
    if (left > 0) {  // one or two bytes remain; the '=' padding is already in place
        const std::uint32_t group = std::uint32_t{in[0]} << 16 | (left == 2 ? std::uint32_t{in[1]} << 8 : 0);
        out[0] = ALPHABET[group >> 18];
        out[1] = ALPHABET[group >> 12 & 0x3F];
        if (left == 2) out[2] = ALPHABET[group >> 6 & 0x3F];
    }
    return text;
}

}  // namespace

std::string renderAttributeValue(AbxReader& reader, abx::DataType type) {
    using abx::DataType;
    switch (type) {
    case DataType::NULL_VALUE: return "null";
    case DataType::STRING: return std::string(reader.readString());
    case DataType::INTERNED_STRING: return reader.readInternedString();
    case DataType::HEX_BYTES: return hexBytes(reader.readBytes());
    case DataType::BASE64_BYTES: return base64(reader.readBytes());
    case DataType::INT: return formatNumber(reader.readInt());
    case DataType::HEX_INT: return formatNumber(static_cast<std::uint32_t>(reader.readInt()), 16);
    case DataType::LONG: return formatNumber(reader.readLong());
    case DataType::HEX_LONG: return formatNumber(static_cast<std::uint64_t>(reader.readLong()), 16);
    case DataType::FLOAT: return fixedPoint(reader.readFloat());
    case DataType::DOUBLE: return fixedPoint(reader.readDouble());
    case DataType::TRUE_VALUE: return "true";
    case DataType::FALSE_VALUE: return "false";
    default: throw AbxDecodeError("Unexpected attribute data type");
    }
}

}  // namespace pelorin
