#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace pelorin {

// Collects text in a large buffer and hands it to a stdio stream in big blocks. A failed write
// is remembered; ok() tells whether every byte so far reached the stream.
class TextOutput {
public:
    explicit TextOutput(std::FILE* destination);  // not owned

    void append(std::string_view bytes) {
        buffer.append(bytes);
        if (buffer.size() >= BLOCK_SIZE) flush();
    }
    void appendSpaces(std::size_t count);
    // Writes out everything buffered; returns ok().
    bool flush();
    bool ok() const { return good; }

private:
    static constexpr std::size_t BLOCK_SIZE = 1 << 20;

    std::FILE* file;
    std::string buffer;
    bool good = true;
};

}  // namespace pelorin
