// Any bytes through pelorin's conversion, in both modes: each input either decodes and is
// written as text, or raises a runtime error; nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "AbxReader.h"
#include "decodeToText.h"

namespace {

// One output for the whole run: /dev/null never fails a write.
std::FILE* sink() {
    static std::FILE* devNull = std::fopen("/dev/null", "wb");
    if (!devNull) std::abort();
    return devNull;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const bool multiRoot : {false, true}) {
        try {
            pelorin::AbxReader reader(bytes);
            if (!pelorin::decodeToText(reader, multiRoot, sink)) std::abort();
        } catch (const std::runtime_error&) {
        }
    }
    return 0;
}
