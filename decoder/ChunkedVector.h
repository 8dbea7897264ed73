#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace pelorin {

// An append-only sequence stored in fixed-size chunks: growing never moves or copies the
// records already stored, so a large tree never needs twice its memory while it grows. A chunk's
// memory is touched only as records are added to it.
template <typename T>
class ChunkedVector {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    std::size_t size() const { return count; }

    T& push_back(const T& value) {
        if (count % CHUNK_SIZE == 0) chunks.emplace_back(static_cast<T*>(::operator new(CHUNK_SIZE * sizeof(T))));
        T* slot = new (chunks.back().get() + count % CHUNK_SIZE) T(value);
        ++count;
        return *slot;
    }

    T& operator[](std::size_t index) { return chunks[index / CHUNK_SIZE].get()[index % CHUNK_SIZE]; }
    const T& operator[](std::size_t index) const { return chunks[index / CHUNK_SIZE].get()[index % CHUNK_SIZE]; }

private:
    static constexpr std::size_t CHUNK_SIZE = 4096;

    struct Release {
        void operator()(T* chunk) const { ::operator delete(chunk); }
    };

    std::vector<std::unique_ptr<T, Release>> chunks;
    std::size_t count = 0;
};

}  // namespace pelorin
