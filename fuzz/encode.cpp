// Any bytes as XML text through the library's fromXml, in both modes: each input either gives a
// stream or raises abx::ParseError; nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "abx/abx.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const bool xml : {false, true}) {
        try {
            abx::fromXml(std::string_view(reinterpret_cast<const char*>(data), size), abx::FromXmlOptions{.xml = xml, .typesFrom = {}});
        } catch (const abx::ParseError&) {
        }
    }
    return 0;
}
