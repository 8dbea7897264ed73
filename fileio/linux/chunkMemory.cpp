/*
 * Allocates a chunk with malloc, or aligned and marked for huge pages when a huge page size is
 * given; free takes back either kind.
 */
#include "chunkMemory.h"

#include <sys/mman.h>

#include <cstdlib>

namespace fileio {

void* allocateChunk(std::size_t bytes, std::size_t hugePage) {
    if (hugePage == 0) return std::malloc(bytes);
    void* chunk = std::aligned_alloc(hugePage, bytes);
#ifdef MADV_HUGEPAGE
    if (chunk) ::madvise(chunk, bytes, MADV_HUGEPAGE);  // only a hint: failure changes nothing
#endif
    return chunk;
}

void releaseChunk(void* chunk) { std::free(chunk); }

}  // namespace fileio
