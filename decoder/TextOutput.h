// The buffer between pelorin's text writer and the output.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string_view>

namespace pelorin {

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
    // Writes out everything buffered.
    void flush();

private:
    void appendLarge(std::string_view bytes);
    void write(const char* bytes, std::size_t size);

    Destination destination;
    std::unique_ptr<char[]> buffer;
    char* next;
    char* limit;
};

}  // namespace pelorin
