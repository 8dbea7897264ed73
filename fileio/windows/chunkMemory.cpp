#include "chunkMemory.h"

#include <malloc.h>

#include <cstddef>

namespace fileio {

// Large pages on Windows need a privilege that a user's process rarely holds: only the
// alignment is kept. Both kinds of chunk are freed by the same call.
void* allocateChunk(std::size_t bytes, std::size_t hugePage) {
    return ::_aligned_malloc(bytes, hugePage != 0 ? hugePage : alignof(std::max_align_t));
}

void releaseChunk(void* chunk) { ::_aligned_free(chunk); }

}  // namespace fileio
