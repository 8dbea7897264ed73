// A name that the writer expects next, in the form the parser compares with the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "NameHash.h"

namespace vantrel {

// A name that a receiver expects: its length and a check of its last bytes (endCheck), which the
// parser compares with the text first, and the name itself, read only when those agree (a guess
// that fails then costs no look at the name's bytes, wherever they are).
struct NameGuess {
    const std::string_view* name;
    std::uint32_t check;
    std::size_t length;
};

// Up to eight of the last bytes of a name (see abx::keyOf) folded into 32 bits.
inline std::uint32_t endCheck(std::string_view name) {
    const std::uint64_t tail = abx::keyOf(name).tail;
    return static_cast<std::uint32_t>(tail ^ tail >> 32);
}

}  // namespace vantrel
