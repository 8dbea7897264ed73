/*
 * Hands out space from the newest block by moving a pointer; a caller fills what reserve() returns
 * and commits it before reserving again.
 */
#include "TextArena.h"

#include <algorithm>
#include <cstring>

namespace pelorin {

char* TextArena::reserve(std::size_t size) {
    if (static_cast<std::size_t>(limit - next) < size) {
        // What is left of the old block stays unused; a request above BLOCK_SIZE gets a block of
        // its own size.
        const std::size_t blockSize = std::max(size, BLOCK_SIZE);
        blocks.emplace_back(new char[blockSize]);
        next = blocks.back().get();
        limit = next + blockSize;
    }
    return next;
}

std::string_view TextArena::commit(std::size_t used) {
    const std::string_view bytes(next, used);
    next += used;
    return bytes;
}

std::string_view TextArena::copy(std::string_view bytes) {
    if (bytes.empty()) return {};
    std::memcpy(reserve(bytes.size()), bytes.data(), bytes.size());
    return commit(bytes.size());
}

}  // namespace pelorin
