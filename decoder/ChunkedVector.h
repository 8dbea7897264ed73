// An append-only sequence in chunks that never move: the stores of pelorin's tree.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "chunkMemory.h"

namespace pelorin {

// An append-only sequence stored in chunks: growing never moves or copies the records already
// stored, so a large tree never needs twice its memory while it grows. A chunk's memory is
// touched only as records are added to it. The first chunk is small, so that a small document
// costs little; every later one is large, aligned to and made of whole 2 MiB pages, and offered
// to the kernel for huge pages, so that a large tree costs far fewer page faults.
template <typename T>
class ChunkedVector {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    std::size_t size() const { return count; }

    T& push_back(const T& value) {
        const auto [chunk, offset] = locate(count);
        if (chunk == chunks.size()) chunks.emplace_back(allocateChunk(chunk == 0));
        T* slot = new (chunks[chunk].get() + offset) T(value);
        ++count;
        return *slot;
    }

    T& operator[](std::size_t index) {
        const auto [chunk, offset] = locate(index);
        return chunks[chunk].get()[offset];
    }
    const T& operator[](std::size_t index) const {
        const auto [chunk, offset] = locate(index);
        return chunks[chunk].get()[offset];
    }

private:
    static constexpr std::size_t FIRST_CHUNK = 4096;  // records
    static constexpr std::size_t LATER_CHUNK = 65536;
    static constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
    static constexpr std::size_t LATER_BYTES = (LATER_CHUNK * sizeof(T) + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;

    // The chunk that holds record `index`, and its place there.
    static std::pair<std::size_t, std::size_t> locate(std::size_t index) {
        if (index < FIRST_CHUNK) return {0, index};
        index -= FIRST_CHUNK;
        return {1 + index / LATER_CHUNK, index % LATER_CHUNK};
    }

    static T* allocateChunk(bool first) {
        void* chunk = first ? fileio::allocateChunk(FIRST_CHUNK * sizeof(T), 0)
                            : fileio::allocateChunk(LATER_BYTES, HUGE_PAGE);
        if (!chunk) throw std::bad_alloc();
        return static_cast<T*>(chunk);
    }

    struct Release {
        void operator()(T* chunk) const { fileio::releaseChunk(chunk); }
    };

    std::vector<std::unique_ptr<T, Release>> chunks;
    std::size_t count = 0;
};

}  // namespace pelorin
