// Tests eight bytes at once for the bytes that a scan of XML text stops at, so that plain runs are
// passed over a word at a time; a word that holds one is then read byte by byte.
#pragma once

#include <cstdint>
#include <cstring>

namespace abx {

inline std::uint64_t loadWord(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    return word;
}

constexpr std::uint64_t repeated(unsigned char c) { return 0x0101010101010101u * c; }

// Nonzero exactly when some byte of the word is zero.
constexpr std::uint64_t zeroByte(std::uint64_t word) { return (word - repeated(1)) & ~word & repeated(0x80); }

// Whether the word holds a byte below 0x20 or of 0x80 and above, or one of a, b and c. A borrow
// from one byte into the next only ever marks a word that holds such a byte already.
constexpr bool holdsAny(std::uint64_t word, unsigned char a, unsigned char b, unsigned char c) {
    return (((word - repeated(0x20)) | word) & repeated(0x80)) != 0 ||
           (zeroByte(word ^ repeated(a)) | zeroByte(word ^ repeated(b)) | zeroByte(word ^ repeated(c))) != 0;
}

}  // namespace abx
