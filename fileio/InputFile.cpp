// What InputFile does alike on every platform; the platform's own parts are in linux/ and windows/.
#include "InputFile.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace fileio {

InputFile::InputFile(InputFile&& other) noexcept
    : buffer(std::move(other.buffer)), mapping(other.mapping), data(other.data), size(other.size) {
    other.mapping = nullptr;
}

// Reads to the end of input in large blocks; a regular file is sized up front (sizeHint), so
// that its bytes are read straight into their final place.
void InputFile::readDescriptor(int descriptor, std::size_t sizeHint) {
    constexpr std::size_t BLOCK = std::size_t{1} << 20;
    const std::size_t largest = largestInput();
    std::size_t capacity = 0;
    const auto grow = [&](std::size_t room) {
        std::unique_ptr<char[]> larger(new char[room]);
        if (size > 0) std::memcpy(larger.get(), buffer.get(), size);
        buffer = std::move(larger);
        capacity = room;
    };
    if (sizeHint > 0) grow(sizeHint + 1);  // one more byte tells that the file has not grown
    for (;;) {
        if (size == capacity) {
            if (size == largest) {
                char more = 0;
                if (readSome(descriptor, &more, 1) > 0) throw std::runtime_error("Input file too large");
                break;
            }
            grow(size + std::min(largest - size, std::max(size, BLOCK)));
        }
        const std::size_t got = readSome(descriptor, buffer.get() + size, capacity - size);
        if (got == 0) break;
        size += got;
    }
    data = buffer.get();
}

}  // namespace fileio
