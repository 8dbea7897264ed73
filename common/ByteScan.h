// Scans of XML text eight bytes at a time: each word, read with its first byte lowest on every byte
// order, is tested for the bytes a scan stops at, and the first hit is the lowest flagged byte.
// The tests flag every byte that matches and none below the first match (a borrow or carry only
// runs towards higher bytes), on every word size. Words are read only where eight bytes remain;
// the rest goes byte by byte, so nothing past `end` is ever read.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "XMLByteClasses.h"

namespace abx::scan {

using Word = std::uint64_t;

inline constexpr Word ONES = 0x0101010101010101u;
inline constexpr Word HIGH = 0x8080808080808080u;  // the top bit of each byte
inline constexpr Word LOW = 0x7F7F7F7F7F7F7F7Fu;

// The eight bytes at p, the first in the lowest byte.
inline Word load(const char* p) {
    Word word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
        word = (word & 0x00000000FFFFFFFFu) << 32 | word >> 32;
        word = (word & 0x0000FFFF0000FFFFu) << 16 | (word >> 16 & 0x0000FFFF0000FFFFu);
        word = (word & 0x00FF00FF00FF00FFu) << 8 | (word >> 8 & 0x00FF00FF00FF00FFu);
    }
    return word;
}

// The top bit set in the lowest byte equal to c, and perhaps in higher ones (the borrow of a zero
// byte runs into the next), never below it: enough to find the first.
inline Word firstEqualTo(Word word, unsigned char c) {
    const Word x = word ^ (ONES * c);
    return (x - ONES) & ~x & HIGH;
}

// The top bit set in each byte equal to c, and in no other.
inline Word equalTo(Word word, unsigned char c) {
    const Word x = word ^ (ONES * c);
    return ~(((x & LOW) + LOW) | x) & HIGH;
}

// The top bit set in each byte above n (n below 0x80), and in no other.
inline Word above(Word word, unsigned char n) { return (((word & LOW) + ONES * (0x7F - n)) | word) & HIGH; }

// Whitespace: 0x20 and 0x09 to 0x0D.
inline Word spaces(Word word) { return equalTo(word, 0x20) | (above(word, 0x08) & ~above(word, 0x0D)); }

// Whether the word holds a byte below 0x20 or of 0x80 and above, or one of a, b and c: a run of
// text without them needs no closer look.
inline bool holdsAny(Word word, unsigned char a, unsigned char b, unsigned char c) {
    return (((word - ONES * 0x20) | word) & HIGH) != 0 || (firstEqualTo(word, a) | firstEqualTo(word, b) | firstEqualTo(word, c)) != 0;
}

// The first byte from p that `hits` flags, or end.
template <typename Hits, typename IsHit>
const char* first(const char* p, const char* end, Hits hits, IsHit isHit) {
    for (; end - p >= 8; p += 8) {
        const Word found = hits(load(p));
        if (found != 0) return p + std::countr_zero(found) / 8;
    }
    while (p < end && !isHit(*p)) ++p;
    return p;
}

// The first byte from p that is not whitespace, or end.
inline const char* skipSpaces(const char* p, const char* end) {
    return first(p, end, [](Word w) { return ~spaces(w) & HIGH; }, [](char c) { return !abx::isSpace(c); });
}

// The same, for the whitespace that mostly stands there: none, one byte, or a line end and an
// indentation of spaces, told from the first word.
inline const char* skipSpacesNear(const char* p, const char* end) {
    if (p == end || !abx::isSpace(*p)) return p;
    ++p;
    if (end - p >= 8) {
        const Word nonSpaces = load(p) ^ (ONES * ' ');  // zero for each space
        if (nonSpaces != 0) {
            const char* after = p + std::countr_zero(nonSpaces) / 8;
            if (!abx::isSpace(*after)) return after;
        }
    }
    return skipSpaces(p, end);
}

// The first byte from p that ends a tag name (whitespace, '/' or '>'), or end.
inline const char* nameEnd(const char* p, const char* end) {
    return first(p, end, [](Word w) { return spaces(w) | firstEqualTo(w, '/') | firstEqualTo(w, '>'); }, abx::isNameEnd);
}

// The first byte c from p, or end.
inline const char* find(const char* p, const char* end, char c) {
    const auto byte = static_cast<unsigned char>(c);
    return first(p, end, [byte](Word w) { return firstEqualTo(w, byte); }, [c](char b) { return b == c; });
}

// Whether the n bytes at a and at b are equal: for names, mostly short, compared a word at a time.
inline bool sameBytes(const char* a, const char* b, std::size_t n) {
    const auto load32 = [](const char* p) {
        std::uint32_t word;
        std::memcpy(&word, p, sizeof word);
        return word;
    };
    const auto load64 = [](const char* p) {
        Word word;
        std::memcpy(&word, p, sizeof word);
        return word;
    };
    if (n < 8) {
        if (n >= 4) return load32(a) == load32(b) && load32(a + n - 4) == load32(b + n - 4);  // two overlapping halves
        for (std::size_t i = 0; i < n; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
    for (std::size_t at = 0; at + 8 < n; at += 8)
        if (load64(a + at) != load64(b + at)) return false;
    return load64(a + n - 8) == load64(b + n - 8);  // the last word, overlapping
}

}  // namespace abx::scan
