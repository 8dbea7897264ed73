// The one growable run of bytes: appended to at its end, grown by doubling with realloc (which can
// move a large buffer's pages instead of copying its bytes), read as one view.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

namespace abx {

class ByteBuffer {
public:
    std::size_t size() const { return used; }
    std::size_t capacity() const { return room; }
    const char* data() const { return bytes.get(); }
    std::string_view view() const { return {bytes.get(), used}; }

    // Room for at least count more bytes at end(); what is written there counts once added(count).
    char* reserve(std::size_t count) {
        if (room - used < count) grow(count);
        return bytes.get() + used;
    }
    void added(std::size_t count) { used += count; }
    void append(std::string_view more) {
        if (more.empty()) return;  // an empty view may hold a null pointer
        std::memcpy(reserve(more.size()), more.data(), more.size());
        used += more.size();
    }
    void clear() { used = 0; }

private:
    struct Free {
        void operator()(char* block) const { std::free(block); }
    };

    void grow(std::size_t count) {
        if (count > SIZE_MAX / 2 - used) throw std::bad_alloc();
        const std::size_t larger = std::max({room * 2, used + count, std::size_t{256}});
        char* grown = static_cast<char*>(std::realloc(bytes.get(), larger));
        if (!grown) throw std::bad_alloc();
        static_cast<void>(bytes.release());  // realloc has taken the old block
        bytes.reset(grown);
        room = larger;
    }

    std::unique_ptr<char, Free> bytes;
    std::size_t used = 0;
    std::size_t room = 0;
};

}  // namespace abx
