// Any bytes as XML text through the library's fromXml: each input either gives a stream or raises
// abx::ParseError; nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "abx/abx.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        abx::fromXml(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const abx::ParseError&) {
    }
    return 0;
}
