// Big-endian loads: every multi-byte number of the stream is stored most significant byte first.
#pragma once

#include <cstdint>
#include <string_view>

namespace abx {

constexpr std::uint16_t bigEndian16(const unsigned char* bytes) {
    return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

constexpr std::uint32_t bigEndian32(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

constexpr std::uint64_t bigEndian64(const unsigned char* bytes) {
    return std::uint64_t{bigEndian32(bytes)} << 32 | bigEndian32(bytes + 4);
}

// The same loads from the first bytes of a payload held as chars (at least 4 or 8 of them).
inline std::uint32_t bigEndian32(std::string_view payload) {
    return bigEndian32(reinterpret_cast<const unsigned char*>(payload.data()));
}

inline std::uint64_t bigEndian64(std::string_view payload) {
    return bigEndian64(reinterpret_cast<const unsigned char*>(payload.data()));
}

}  // namespace abx
