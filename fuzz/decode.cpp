// Any bytes through pelorin's conversion, in both modes: each input either decodes and is
// written as text, or raises a runtime error; nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "AbxReader.h"
#include "decodeToText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const bool multiRoot : {false, true}) {
        try {
            pelorin::AbxReader reader(bytes);
            pelorin::decodeToText(reader, multiRoot, [] { return [](std::string_view) {}; });
        } catch (const std::runtime_error&) {
        }
    }
    return 0;
}
