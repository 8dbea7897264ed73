// A copy of the short runs that names and values mostly are, inline instead of a call to memcpy.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace abx {

namespace detail {

// The first and the last WIDTH of `size` bytes (WIDTH <= size <= 2 * WIDTH), moved as two
// overlapping blocks of a fixed width, which read only the run's own bytes.
template <std::size_t WIDTH>
void putEnds(char* to, const char* from, std::size_t size) {
    std::memcpy(to, from, WIDTH);
    std::memcpy(to + size - WIDTH, from + size - WIDTH, WIDTH);
}

}  // namespace detail

// Copies bytes to `to` (which must not overlap them) and returns the end of the copy: inline up
// to 32 bytes, a longer run with memcpy.
inline char* putBytes(char* to, std::string_view bytes) {
    const char* from = bytes.data();
    const std::size_t size = bytes.size();
    if (size >= 16) {
        if (size > 32)
            std::memcpy(to, from, size);
        else
            detail::putEnds<16>(to, from, size);
    } else if (size >= 8) {
        detail::putEnds<8>(to, from, size);
    } else if (size >= 4) {
        detail::putEnds<4>(to, from, size);
    } else if (size > 0) {  // an empty view may hold a null pointer
        to[0] = from[0];
        to[size / 2] = from[size / 2];
        to[size - 1] = from[size - 1];
    }
    return to + size;
}

}  // namespace abx
