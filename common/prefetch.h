// A hint to the processor to bring in a cache line that will be read soon.
#pragma once

namespace abx {

// Never faults, whatever the address. The empty asm statement keeps the compiler from taking a
// function that only prefetches for one without effect and dropping it.
inline void prefetch(const void* address) {
    asm volatile("");
    __builtin_prefetch(address);
}

}  // namespace abx
