#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace pelorin {

// Stable storage for the bytes of decoded values and text: views into it stay valid for the
// arena's lifetime, since blocks are never moved or freed before it is destroyed.
class TextArena {
public:
    // Space for up to size bytes; commit() then keeps what was used of it.
    char* reserve(std::size_t size);
    std::string_view commit(std::size_t used);
    std::string_view copy(std::string_view bytes);

private:
    static constexpr std::size_t BLOCK_SIZE = 1 << 20;

    std::vector<std::unique_ptr<char[]>> blocks;
    char* next = nullptr;
    char* limit = nullptr;
};

}  // namespace pelorin
