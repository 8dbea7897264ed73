// A 64-bit checksum of a run of bytes (FNV-1a): tells blocks and names apart, not a defence against forgery.
#pragma once

#include <cstdint>
#include <string_view>

namespace fileio {

constexpr std::uint64_t checksum(std::string_view bytes) {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (const char byte : bytes) hash = (hash ^ static_cast<unsigned char>(byte)) * 0x100000001B3ull;
    return hash;
}

}  // namespace fileio
