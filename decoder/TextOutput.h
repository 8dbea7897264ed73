// The buffer between pelorin's text writer and the output.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>

#include "putBytes.h"

namespace pelorin {

// Collects text in a large buffer and hands it to its destination in big blocks; a destination
// that cannot take them throws.
class TextOutput {
public:
    using Destination = std::function<void(std::string_view)>;

    // Large enough for the longest attribute name and the renderedBound of the longest value.
    static constexpr std::size_t BUFFER_SIZE = 1 << 18;

    explicit TextOutput(Destination bytesTo);

    void append(std::string_view bytes) {
        if (static_cast<std::size_t>(limit - next) < bytes.size()) {
            appendLarge(bytes);
            return;
        }
        next = abx::putBytes(next, bytes);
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
    // `spaces` spaces and then the three pieces, with one reservation when they are short.
    void appendIndented(std::size_t spaces, std::string_view first, std::string_view second, std::string_view third) {
        const std::size_t size = SPACES.size() + first.size() + second.size() + third.size();
        if (spaces > SPACES.size() || size > BUFFER_SIZE) {
            appendSpaces(spaces);
            append(first);
            append(second);
            append(third);
            return;
        }
        char* p = reserve(size);
        std::memcpy(p, SPACES.data(), SPACES.size());
        commit(abx::putBytes(abx::putBytes(abx::putBytes(p + spaces, first), second), third));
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
    static constexpr std::array<char, 64> SPACES = [] {
        std::array<char, 64> spaces{};
        spaces.fill(' ');
        return spaces;
    }();

    void appendLarge(std::string_view bytes);
    void appendManySpaces(std::size_t count);
    void write(const char* bytes, std::size_t size);

    Destination destination;
    std::unique_ptr<char[]> buffer;
    char* next;
    char* limit;
};

}  // namespace pelorin
