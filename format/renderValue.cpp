#include "renderValue.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "ByteOrder.h"

namespace abx {

namespace {

// The two digits of each number below 100, and the two hexadecimal digits of each byte.
constexpr std::array<char, 200> makeDecimalPairs() {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}
constexpr std::array<char, 512> makeHexPairs() {
    constexpr char DIGITS[] = "0123456789abcdef";
    std::array<char, 512> pairs{};
    for (int i = 0; i < 256; ++i) {
        pairs[2 * i] = DIGITS[i >> 4];
        pairs[2 * i + 1] = DIGITS[i & 0x0F];
    }
    return pairs;
}
constexpr std::array<char, 200> DECIMAL_PAIRS = makeDecimalPairs();
constexpr std::array<char, 512> HEX_PAIRS = makeHexPairs();

// How many decimal digits a value below 10^8 has: an estimate from its bit width, corrected by one
// compare.
int decimalDigits(std::uint32_t value) {
    static constexpr std::array<std::uint32_t, 10> POWERS{1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
    const int estimate = std::bit_width(value | 1) * 1233 >> 12;  // 1233 / 4096 is just above log10(2)
    return estimate + ((value | 1) >= POWERS[static_cast<std::size_t>(estimate)] ? 1 : 0);  // zero has one digit
}

void putPair(char* out, std::uint32_t belowHundred) { std::memcpy(out, &DECIMAL_PAIRS[belowHundred * 2], 2); }

// The digits of a value below 10^8, no leading zeros (0 for zero), two at a time from the last.
char* shortDecimal(char* out, std::uint32_t value) {
    char* const end = out + decimalDigits(value);
    char* p = end;
    for (; value >= 100; value /= 100) {
        p -= 2;
        putPair(p, value % 100);
    }
    if (value >= 10)
        putPair(p - 2, value);
    else
        p[-1] = static_cast<char>('0' + value);
    return end;
}

// The eight digits of a value below 10^8, leading zeros included.
char* eightDigits(char* out, std::uint32_t value) {
    const std::uint32_t high = value / 10000;
    const std::uint32_t low = value % 10000;
    putPair(out, high / 100);
    putPair(out + 2, high % 100);
    putPair(out + 4, low / 100);
    putPair(out + 6, low % 100);
    return out + 8;
}

// The digits of value, no leading zeros (0 for zero): up to eight, then eight at a time.
char* decimal(char* out, std::uint64_t value) {
    constexpr std::uint64_t EIGHT_DIGITS = 100000000;
    if (value < EIGHT_DIGITS) return shortDecimal(out, static_cast<std::uint32_t>(value));
    const auto last = static_cast<std::uint32_t>(value % EIGHT_DIGITS);
    value /= EIGHT_DIGITS;
    if (value < EIGHT_DIGITS) return eightDigits(shortDecimal(out, static_cast<std::uint32_t>(value)), last);
    out = shortDecimal(out, static_cast<std::uint32_t>(value / EIGHT_DIGITS));
    return eightDigits(eightDigits(out, static_cast<std::uint32_t>(value % EIGHT_DIGITS)), last);
}

template <typename Signed>
char* signedDecimal(char* out, Signed value) {
    using Unsigned = std::make_unsigned_t<Signed>;
    auto magnitude = static_cast<Unsigned>(value);
    if (value < 0) {
        *out++ = '-';
        magnitude = static_cast<Unsigned>(0 - magnitude);
    }
    return decimal(out, magnitude);
}

// The hexadecimal digits of the bit pattern, no leading zeros (0 for zero), a byte at a time.
template <typename Word>
char* hexadecimal(char* out, Word value) {
    const auto digits = (std::bit_width(value | 1) + 3) / 4;
    char* const end = out + digits;
    char* p = end;
    while (value >= 0x100) {
        p -= 2;
        std::memcpy(p, &HEX_PAIRS[static_cast<std::size_t>(value & 0xFF) * 2], 2);
        value >>= 8;
    }
    if (value >= 0x10)
        std::memcpy(p - 2, &HEX_PAIRS[static_cast<std::size_t>(value) * 2], 2);
    else
        p[-1] = HEX_PAIRS[static_cast<std::size_t>(value) * 2 + 1];
    return end;
}

// Same text as printf's "%f", but independent of the locale.
char* fixedPoint(char* out, double value) {
    return std::to_chars(out, out + WIDEST_NUMBER, value, std::chars_format::fixed, 6).ptr;
}

char* hexBytes(char* out, std::string_view bytes) {
    for (const char c : bytes) {
        std::memcpy(out, &HEX_PAIRS[static_cast<std::size_t>(static_cast<unsigned char>(c)) * 2], 2);
        out += 2;
    }
    return out;
}

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// The two Base64 digits of each 12 bits.
constexpr std::array<char, 8192> makeBase64Pairs() {
    std::array<char, 8192> pairs{};
    for (std::size_t i = 0; i < 4096; ++i) {
        pairs[2 * i] = ALPHABET[i >> 6];
        pairs[2 * i + 1] = ALPHABET[i & 0x3F];
    }
    return pairs;
}
constexpr std::array<char, 8192> BASE64_PAIRS = makeBase64Pairs();

char* base64(char* out, std::string_view bytes) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t left = bytes.size();
    for (; left >= 3; left -= 3, in += 3, out += 4) {
        const std::uint32_t group = std::uint32_t{in[0]} << 16 | std::uint32_t{in[1]} << 8 | in[2];
        std::memcpy(out, &BASE64_PAIRS[(group >> 12) * 2], 2);
        std::memcpy(out + 2, &BASE64_PAIRS[(group & 0xFFF) * 2], 2);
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

char* renderValue(DataType type, std::string_view payload, char* out) {
    switch (type) {
    case DataType::NULL_VALUE: return literal(out, "null");
    case DataType::STRING:
    case DataType::INTERNED_STRING: return literal(out, payload);
    case DataType::HEX_BYTES: return hexBytes(out, payload);
    case DataType::BASE64_BYTES: return base64(out, payload);
    case DataType::INT: return signedDecimal(out, static_cast<std::int32_t>(bigEndian32(payload)));
    case DataType::HEX_INT: return hexadecimal(out, bigEndian32(payload));
    case DataType::LONG: return signedDecimal(out, static_cast<std::int64_t>(bigEndian64(payload)));
    case DataType::HEX_LONG: return hexadecimal(out, bigEndian64(payload));
    case DataType::FLOAT: return fixedPoint(out, std::bit_cast<float>(bigEndian32(payload)));
    case DataType::DOUBLE: return fixedPoint(out, std::bit_cast<double>(bigEndian64(payload)));
    case DataType::TRUE_VALUE: return literal(out, "true");
    case DataType::FALSE_VALUE: return literal(out, "false");
    default: return out;
    }
}

}  // namespace abx
