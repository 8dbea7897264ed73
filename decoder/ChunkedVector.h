#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace pelorin {

// An append-only sequence stored in fixed-size chunks: growing never moves or copies the
// records already stored, so a large tree never needs twice its memory while it grows. A chunk's
// memory is touched only as records are added to it. Chunks are aligned to and made of whole
// 2 MiB pages; every chunk but the first is offered to the kernel for huge pages, so that a large
// tree costs far fewer page faults while a small one costs no more than its first pages.
template <typename T>
class ChunkedVector {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    std::size_t size() const { return count; }

    T& push_back(const T& value) {
        if (count % CHUNK_SIZE == 0) chunks.emplace_back(allocateChunk(chunks.empty()));
        T* slot = new (chunks.back().get() + count % CHUNK_SIZE) T(value);
        ++count;
        return *slot;
    }

    T& operator[](std::size_t index) { return chunks[index / CHUNK_SIZE].get()[index % CHUNK_SIZE]; }
    const T& operator[](std::size_t index) const { return chunks[index / CHUNK_SIZE].get()[index % CHUNK_SIZE]; }

private:
    static constexpr std::size_t CHUNK_SIZE = 65536;
    static constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
    static constexpr std::size_t CHUNK_BYTES = (CHUNK_SIZE * sizeof(T) + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;

    static T* allocateChunk(bool first) {
        void* chunk = std::aligned_alloc(HUGE_PAGE, CHUNK_BYTES);
        if (!chunk) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        if (!first) ::madvise(chunk, CHUNK_BYTES, MADV_HUGEPAGE);  // only a hint: failure changes nothing
#else
        static_cast<void>(first);
#endif
        return static_cast<T*>(chunk);
    }

    struct Release {
        void operator()(T* chunk) const { std::free(chunk); }
    };

    std::vector<std::unique_ptr<T, Release>> chunks;
    std::size_t count = 0;
};

}  // namespace pelorin
