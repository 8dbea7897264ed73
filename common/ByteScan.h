// Scans of XML text sixteen or eight bytes at a time. Where the processor has 16-byte vectors
// (SSE2 on x86-64, NEON on little-endian 64-bit ARM), each run of sixteen bytes is compared at
// once and the first hit is the lowest flag of the compare's mask. Elsewhere, and for what is left
// after the vectors, each word, read with its first byte lowest on every byte order, is tested
// for the bytes a scan stops at, and the first hit is the lowest flagged byte. The word tests flag
// every byte that matches and none below the first match (a borrow or carry only runs towards
// higher bytes), on every word size. Vectors and words are read only where sixteen or eight bytes
// remain; the rest goes byte by byte, so nothing past `end` is ever read.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "XMLByteClasses.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define ABX_SCAN_VECTORS 1
#elif defined(__aarch64__) && defined(__ARM_NEON) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#include <arm_neon.h>
#define ABX_SCAN_VECTORS 1
#endif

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

#ifdef ABX_SCAN_VECTORS
namespace vector {

#if defined(__SSE2__)
using Bytes = __m128i;
inline constexpr int STRIDE = 1;  // bits of a mask per byte
inline Bytes load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline Bytes splat(char c) { return _mm_set1_epi8(c); }
inline Bytes equalTo(Bytes bytes, char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); }
// Each byte from low to high.
inline Bytes within(Bytes bytes, unsigned char low, unsigned char high) {
    const Bytes offset = _mm_sub_epi8(bytes, _mm_set1_epi8(static_cast<char>(low)));
    return _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(static_cast<char>(high - low))), offset);
}
// Each byte below n (n below 0x80), or of 0x80 and above: a signed compare.
inline Bytes belowOrHigh(Bytes bytes, char n) { return _mm_cmplt_epi8(bytes, _mm_set1_epi8(n)); }
inline Bytes either(Bytes a, Bytes b) { return _mm_or_si128(a, b); }
inline Bytes all(char c) { return _mm_set1_epi8(c); }
inline Bytes invert(Bytes bytes) { return _mm_xor_si128(bytes, _mm_set1_epi8(-1)); }
inline std::uint64_t mask(Bytes flags) { return static_cast<unsigned>(_mm_movemask_epi8(flags)); }
#else
using Bytes = uint8x16_t;
inline constexpr int STRIDE = 4;
inline Bytes load(const char* p) { return vld1q_u8(reinterpret_cast<const std::uint8_t*>(p)); }
inline Bytes splat(char c) { return vdupq_n_u8(static_cast<std::uint8_t>(c)); }
inline Bytes equalTo(Bytes bytes, char c) { return vceqq_u8(bytes, vdupq_n_u8(static_cast<std::uint8_t>(c))); }
inline Bytes within(Bytes bytes, unsigned char low, unsigned char high) {
    return vcleq_u8(vsubq_u8(bytes, vdupq_n_u8(low)), vdupq_n_u8(static_cast<std::uint8_t>(high - low)));
}
inline Bytes belowOrHigh(Bytes bytes, char n) { return vcltq_s8(vreinterpretq_s8_u8(bytes), vdupq_n_s8(static_cast<std::int8_t>(n))); }
inline Bytes either(Bytes a, Bytes b) { return vorrq_u8(a, b); }
inline Bytes all(char c) { return vdupq_n_u8(static_cast<std::uint8_t>(c)); }
inline Bytes invert(Bytes bytes) { return vmvnq_u8(bytes); }
// Four bits per byte: each 16-bit lane shifted right by four and narrowed to its middle byte.
inline std::uint64_t mask(Bytes flags) {
    return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(flags), 4)), 0);
}
#endif

inline Bytes spaces(Bytes bytes) { return either(equalTo(bytes, ' '), within(bytes, 0x09, 0x0D)); }

// The first byte that `hits` flags in the runs of sixteen from p, or null once fewer remain, p
// then standing after the runs read.
template <typename Hits>
const char* first(const char*& p, const char* end, Hits hits) {
    for (; end - p >= 16; p += 16) {
        const std::uint64_t found = mask(hits(load(p)));
        if (found != 0) return p + std::countr_zero(found) / STRIDE;
    }
    return nullptr;
}

}  // namespace vector
#endif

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

// The first byte from p that `hits` flags, or end, for a scan of short runs (values, names): a run
// of sixteen bytes or more is read in vectors, its last sixteen bytes as one (read again in part);
// a shorter one in words and bytes. `vectorHits` is not called where there are no vectors.
template <typename VectorHits, typename WordHits, typename IsHit>
const char* firstInRun(const char* p, const char* end, [[maybe_unused]] VectorHits vectorHits, WordHits wordHits, IsHit isHit) {
#ifdef ABX_SCAN_VECTORS
    if (end - p >= 16) {
        if (const char* hit = vector::first(p, end, vectorHits)) return hit;
        if (p == end) return end;
        const char* last = end - 16;
        const std::uint64_t found = vector::mask(vectorHits(vector::load(last)));
        return found != 0 ? last + std::countr_zero(found) / vector::STRIDE : end;
    }
#endif
    return first(p, end, wordHits, isHit);
}

// The first byte from p that is a control byte (below 0x20), with NON_ASCII one from 0x80 on, or
// one of a, b, c and d, or end (a control byte for any of them marks nothing more).
template <bool NON_ASCII>
const char* findMarked(const char* p, const char* end, char a, char b, char c, char d) {
#ifdef ABX_SCAN_VECTORS
    const auto vectorHits = [a, b, c, d](vector::Bytes v) {
        const vector::Bytes outside = NON_ASCII ? vector::invert(vector::within(v, 0x20, 0x7F)) : vector::within(v, 0x00, 0x1F);
        return vector::either(vector::either(outside, vector::equalTo(v, a)),
                              vector::either(vector::equalTo(v, b), vector::either(vector::equalTo(v, c), vector::equalTo(v, d))));
    };
#else
    const auto vectorHits = nullptr;
#endif
    const auto wa = static_cast<unsigned char>(a);
    const auto wb = static_cast<unsigned char>(b);
    const auto wc = static_cast<unsigned char>(c);
    const auto wd = static_cast<unsigned char>(d);
    return firstInRun(p, end, vectorHits, [wa, wb, wc, wd](Word w) {
        const Word outside = NON_ASCII ? ((w - ONES * 0x20) | w) & HIGH : (w - ONES * 0x20) & ~w & HIGH;
        return outside | firstEqualTo(w, wa) | firstEqualTo(w, wb) | firstEqualTo(w, wc) | firstEqualTo(w, wd);
    }, [a, b, c, d](char x) {
        const auto byte = static_cast<unsigned char>(x);
        return byte < 0x20 || (NON_ASCII && byte >= 0x80) || x == a || x == b || x == c || x == d;
    });
}

// Whether the `size` bytes from p hold a control byte, a byte from 0x80 on, '&', '<', '>' or '"'
// (where findMarked<true>(p, p + size, '&', '<', '>', '"') stops), for a caller that knows the 15
// bytes after them to be readable: with vectors the bytes are read in runs of sixteen, the last
// run's bytes past `size` left out, so that a short value costs a single compare.
inline bool holdsMarkup(const char* p, std::size_t size) {
#ifdef ABX_SCAN_VECTORS
    if (size == 0) return false;
    // '<' and '>' differ from each other only in the bit 0x02, '"' and '&' only in 0x04.
    const auto hits = [](vector::Bytes v) {
        return vector::mask(vector::either(vector::belowOrHigh(v, 0x20),
                                           vector::either(vector::equalTo(vector::either(v, vector::all(0x02)), '>'),
                                                          vector::equalTo(vector::either(v, vector::all(0x04)), '&'))));
    };
    std::uint64_t found = 0;
    for (; size > 16; size -= 16, p += 16) found |= hits(vector::load(p));
    return (found | hits(vector::load(p)) << (64 - size * vector::STRIDE)) != 0;  // the bits past `size` shifted out
#else
    return findMarked<true>(p, p + size, '&', '<', '>', '"') != p + size;
#endif
}

// The first byte from p that is not whitespace, or end.
inline const char* skipSpaces(const char* p, const char* end) {
#ifdef ABX_SCAN_VECTORS
    if (const char* hit = vector::first(p, end, [](vector::Bytes v) { return vector::invert(vector::spaces(v)); })) return hit;
#endif
    return first(p, end, [](Word w) { return ~spaces(w) & HIGH; }, [](char c) { return !abx::isSpace(c); });
}

// The same, for the whitespace that mostly stands there: none, one byte, or a line end and an
// indentation of spaces, told from the first word.
inline const char* skipSpacesNear(const char* p, const char* end) {
    if (p == end || !abx::isSpace(*p)) return p;
    if (++p == end || !abx::isSpace(*p)) return p;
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
#ifdef ABX_SCAN_VECTORS
    if (const char* hit = vector::first(p, end, [](vector::Bytes v) {
            return vector::either(vector::spaces(v), vector::either(vector::equalTo(v, '/'), vector::equalTo(v, '>')));
        }))
        return hit;
#endif
    return first(p, end, [](Word w) { return spaces(w) | firstEqualTo(w, '/') | firstEqualTo(w, '>'); }, abx::isNameEnd);
}

// The first byte from p that ends an attribute name (whitespace, '=', a quote, '<' or '>'), or end.
inline const char* attributeNameEnd(const char* p, const char* end) {
#ifdef ABX_SCAN_VECTORS
    if (const char* hit = vector::first(p, end, [](vector::Bytes v) {
            return vector::either(vector::either(vector::spaces(v), vector::within(v, '<', '>')),
                                  vector::either(vector::equalTo(v, '"'), vector::equalTo(v, '\'')));
        }))
        return hit;
#endif
    return first(p, end, [](Word w) {
        return spaces(w) | (above(w, '<' - 1) & ~above(w, '>')) | firstEqualTo(w, '"') | firstEqualTo(w, '\'');
    }, abx::isAttributeNameEnd);
}

// valueStop for one of the two quotes, its vectors' constants known.
template <char QUOTE>
[[gnu::always_inline]] inline const char* valueStopAt(const char* p, const char* end) {
#ifdef ABX_SCAN_VECTORS
    // '&' (0x26) differs from '"' (0x22) only in 0x04 and from '\'' (0x27) only in 0x01: with that
    // bit set, one compare finds the quote and '&' both.
    constexpr char FOLD = QUOTE == '"' ? 0x04 : 0x01;
    if (const char* hit = vector::first(p, end, [](vector::Bytes v) {
            return vector::either(vector::either(vector::belowOrHigh(v, 0x20), vector::equalTo(v, '<')),
                                  vector::equalTo(vector::either(v, vector::splat(FOLD)), static_cast<char>(QUOTE | FOLD)));
        }))
        return hit;
#endif
    return first(p, end, [](Word w) {
        return (((w - ONES * 0x20) | w) & HIGH) | firstEqualTo(w, static_cast<unsigned char>(QUOTE)) | firstEqualTo(w, '<') |
               firstEqualTo(w, '&');
    }, [](char c) { return c == QUOTE || c == '<' || c == '&' || static_cast<unsigned char>(c) - 0x20u >= 0x60u; });
}

// The first byte from p that an attribute value may not hold as it stands, or end: `quote` (a
// double or a single quote), '<', '&', a byte below 0x20 or one of 0x80 and above.
[[gnu::always_inline]] inline const char* valueStop(const char* p, const char* end, char quote) {
    return quote == '"' ? valueStopAt<'"'>(p, end) : valueStopAt<'\''>(p, end);
}

// The first byte c from p, or end.
inline const char* find(const char* p, const char* end, char c) {
#ifdef ABX_SCAN_VECTORS
    if (const char* hit = vector::first(p, end, [c](vector::Bytes v) { return vector::equalTo(v, c); })) return hit;
#endif
    const auto byte = static_cast<unsigned char>(c);
    return first(p, end, [byte](Word w) { return firstEqualTo(w, byte); }, [c](char b) { return b == c; });
}

}  // namespace abx::scan
