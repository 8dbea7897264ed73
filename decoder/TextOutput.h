#pragma once

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>

namespace pelorin {

// Collects text in a large buffer and hands it to a stdio stream in big blocks. A failed write
// is remembered, and no more is written after it.
class TextOutput {
public:
    // Large enough for the longest rendered attribute value.
    static constexpr std::size_t BUFFER_SIZE = 1 << 18;

    explicit TextOutput(std::FILE* destination);  // not owned

    void append(std::string_view bytes) {
        if (static_cast<std::size_t>(limit - next) < bytes.size()) {
            appendLarge(bytes);
            return;
        }
        next = std::copy(bytes.begin(), bytes.end(), next);  // an empty view may hold a null pointer
    }
    void appendSpaces(std::size_t count);
    // Room for up to size bytes (at most BUFFER_SIZE) at the returned position; commit() then
    // takes what was written there, up to its end.
    char* reserve(std::size_t size) {
        if (static_cast<std::size_t>(limit - next) < size) flush();
        return next;
    }
    void commit(char* written) { next = written; }
    // Writes out everything buffered; returns whether every byte so far reached the stream.
    bool flush();

private:
    void appendLarge(std::string_view bytes);
    void write(const char* bytes, std::size_t size);

    std::FILE* file;
    std::unique_ptr<char[]> buffer;
    char* next;
    char* limit;
    bool good = true;
};

}  // namespace pelorin
