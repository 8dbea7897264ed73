// Any bytes through the library's toXml, in both modes: each input either decodes to text or
// raises abx::DecodeError; nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "abx/abx.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const bool multiRoot : {false, true}) {
        try {
            abx::toXml(bytes, multiRoot);
        } catch (const abx::DecodeError&) {
        }
    }
    return 0;
}
