#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace pelorin {

// An append-only sequence stored in fixed-size chunks: growing never moves or copies the
// records already stored, so a large tree never needs twice its memory while it grows.
template <typename T>
class ChunkedVector {
public:
    std::size_t size() const { return count; }

    T& push_back(const T& value) {
        if (count % CHUNK_SIZE == 0) chunks.emplace_back(new T[CHUNK_SIZE]);
        T& slot = chunks.back()[count % CHUNK_SIZE];
        slot = value;
        ++count;
        return slot;
    }

    T& operator[](std::size_t index) { return chunks[index / CHUNK_SIZE][index % CHUNK_SIZE]; }
    const T& operator[](std::size_t index) const { return chunks[index / CHUNK_SIZE][index % CHUNK_SIZE]; }

private:
    static constexpr std::size_t CHUNK_SIZE = 4096;

    std::vector<std::unique_ptr<T[]>> chunks;
    std::size_t count = 0;
};

}  // namespace pelorin
