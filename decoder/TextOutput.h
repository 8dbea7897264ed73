// The buffer between pelorin's text writer and the output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>

namespace pelorin {

// Copies bytes to `to` and returns the end of the copy: a run of up to 32 bytes with two
// overlapping moves (the bytes read are the run's own), a longer one with memcpy.
inline char* putBytes(char* to, std::string_view bytes) {
    const char* from = bytes.data();
    const std::size_t size = bytes.size();
    const auto move = [&](std::size_t at, auto width) { std::memcpy(to + at, from + at, sizeof width); };
    struct Bytes16 {
        char bytes[16];
    };
    if (size >= 16) {
        if (size > 32) {
            std::memcpy(to, from, size);
        } else {
            move(0, Bytes16{});
            move(size - 16, Bytes16{});
        }
    } else if (size >= 8) {
        move(0, std::uint64_t{});
        move(size - 8, std::uint64_t{});
    } else if (size >= 4) {
        move(0, std::uint32_t{});
        move(size - 4, std::uint32_t{});
    } else if (size > 0) {  // an empty view may hold a null pointer
        to[0] = from[0];
        to[size / 2] = from[size / 2];
        to[size - 1] = from[size - 1];
    }
    return to + size;
}

// Collects text in a large buffer and hands it to its destination in big blocks; a destination
// that cannot take them throws.
class TextOutput {
public:
    using Destination = std::function<void(std::string_view)>;

    // Large enough for the longest rendered attribute value.
    static constexpr std::size_t BUFFER_SIZE = 1 << 18;

    explicit TextOutput(Destination bytesTo);

    void append(std::string_view bytes) {
        if (static_cast<std::size_t>(limit - next) < bytes.size()) {
            appendLarge(bytes);
            return;
        }
        next = putBytes(next, bytes);
    }
    void appendSpaces(std::size_t count) {
        // A short run is written as a whole block of spaces, of which the bytes past it are
        // overwritten later.
        if (count <= SPACES.size() && static_cast<std::size_t>(limit - next) >= SPACES.size()) {
            std::memcpy(next, SPACES.data(), SPACES.size());
            next += count;
            return;
        }
        appendManySpaces(count);
    }
    // Room for up to size bytes (at most BUFFER_SIZE) at the returned position; commit() then
    // takes what was written there, up to its end.
    char* reserve(std::size_t size) {
        if (static_cast<std::size_t>(limit - next) < size) flush();
        return next;
    }
    void commit(char* written) { next = written; }
    // Writes out everything buffered.
    void flush();

private:
    static constexpr std::string_view SPACES = "                                                                ";

    void appendLarge(std::string_view bytes);
    void appendManySpaces(std::size_t count);
    void write(const char* bytes, std::size_t size);

    Destination destination;
    std::unique_ptr<char[]> buffer;
    char* next;
    char* limit;
};

}  // namespace pelorin
