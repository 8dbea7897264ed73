// Large blocks of memory for the decoder's tree, with the platform's hint for huge pages.
#pragma once

#include <cstddef>

namespace fileio {

// `bytes` of uninitialised memory; with a non-zero `hugePage` (a power of two that divides
// `bytes`) aligned to it and offered to the kernel for huge pages. Null when none is left.
void* allocateChunk(std::size_t bytes, std::size_t hugePage);
// Releases what allocateChunk returned (null is ignored).
void releaseChunk(void* chunk);

}  // namespace fileio
