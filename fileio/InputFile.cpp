// What InputFile does alike on every platform; the platform's own parts are in linux/ and windows/.
#include "InputFile.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>

namespace fileio {

InputFile::InputFile(InputFile&& other) noexcept
    : buffer(std::move(other.buffer)),
      unread(std::exchange(other.unread, -1)),
      mapping(other.mapping),
      data(other.data),
      size(other.size),
      released(other.released) {
    other.mapping = nullptr;
}

// Reads to the end of input; a regular file is sized up front (sizeHint), so that its bytes are
// read straight into their final place.
void InputFile::readDescriptor(int descriptor, std::size_t sizeHint) {
    if (sizeHint > 0) buffer.reserve(sizeHint + 1);  // one more byte tells that the file has not grown
    readFrom(descriptor, SIZE_MAX);
}

bool InputFile::readMore(std::size_t total) { return unread < 0 ? size >= total : readFrom(unread, total); }

bool InputFile::readFrom(int descriptor, std::size_t total) {
    constexpr std::size_t BLOCK = std::size_t{1} << 20;
    const std::size_t largest = largestInput();
    while (buffer.size() < total) {
        std::size_t room = buffer.capacity() - buffer.size();
        if (room == 0) {
            if (buffer.size() == largest) {
                char more = 0;
                if (readSome(descriptor, &more, 1) > 0) throw std::runtime_error("Input file too large");
                break;
            }
            room = std::min(largest - buffer.size(), std::max(buffer.size(), BLOCK));
        }
        const std::size_t got = readSome(descriptor, buffer.reserve(room), room);
        if (got == 0) break;
        buffer.added(got);
    }
    data = buffer.data();
    size = buffer.size();
    return size >= total;
}

}  // namespace fileio
