// The hash that both interned-string tables index their names with. It never leaves the process,
// so it reads whole words in host byte order.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace abx {

namespace detail {

inline std::uint64_t load64(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

inline std::uint32_t load32(const char* p) {
    std::uint32_t word;
    std::memcpy(&word, p, 4);
    return word;
}

}  // namespace detail

// Whether the n bytes at p and at q are equal, compared inline a word at a time: for the short
// names and values that most comparisons see, cheaper than a call to memcmp.
[[gnu::always_inline]] inline bool sameBytes(const char* p, const char* q, std::size_t n) {
    if (n < 8) {
        if (n >= 4)  // two overlapping halves
            return detail::load32(p) == detail::load32(q) && detail::load32(p + n - 4) == detail::load32(q + n - 4);
        return n == 0 || (p[0] == q[0] && p[n / 2] == q[n / 2] && p[n - 1] == q[n - 1]);  // every byte of three
    }
    for (std::size_t at = 0; at + 8 < n; at += 8)
        if (detail::load64(p + at) != detail::load64(q + at)) return false;
    return detail::load64(p + n - 8) == detail::load64(q + n - 8);  // the last word, overlapping
}

// Whether two byte strings are equal.
inline bool sameBytes(std::string_view a, std::string_view b) { return a.size() == b.size() && sameBytes(a.data(), b.data(), a.size()); }

// Two words that, together with the length, tell names of up to sixteen bytes apart exactly: the
// first eight bytes and the last eight (overlapping for a name shorter than sixteen; built from
// overlapping 4-byte loads, or from single bytes, for one shorter than eight).
struct NameKey {
    std::uint64_t head;
    std::uint64_t tail;
};

inline NameKey keyOf(std::string_view bytes) {
    const char* p = bytes.data();
    const std::size_t n = bytes.size();
    if (n >= 8) return {detail::load64(p), detail::load64(p + n - 8)};
    if (n >= 4) return {detail::load32(p), detail::load32(p + n - 4)};
    if (n == 0) return {0, 0};
    const auto byte = [p](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
    return {byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16, 0};
}

// The hash of a name: every byte of it counts in every bit of the result, so that names that
// differ in one place (a number at their end) are spread over the whole table. The top bits are
// the best mixed.
inline std::uint64_t hashOf(std::string_view bytes) {
    const NameKey key = keyOf(bytes);
    const std::size_t n = bytes.size();
    std::uint64_t h = (key.head ^ n) * 0xBF58476D1CE4E5B9u;
    for (std::size_t at = 8; at + 8 < n; at += 8) h = (h ^ detail::load64(bytes.data() + at)) * 0x9E3779B97F4A7C15u;
    h = (h ^ key.tail) * 0x94D049BB133111EBu;
    h = (h ^ h >> 32) * 0xD6E8FEB86659FD93u;  // the last bytes, which reach only the top bits so far, into all of them
    return h ^ h >> 29;
}

}  // namespace abx
