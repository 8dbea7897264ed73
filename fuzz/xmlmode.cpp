// Any bytes as XML text through the library's fromXml in the XML mode, where the DOCTYPE is read:
// each input either gives a stream that the decoder reads back, or raises abx::ParseError;
// nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "abx/abx.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string stream;
    try {
        stream = abx::fromXml(std::string_view(reinterpret_cast<const char*>(data), size), abx::FromXmlOptions{.xml = true, .typesFrom = {}});
    } catch (const abx::ParseError&) {
        return 0;
    }
    try {
        abx::toXml(stream);
    } catch (const abx::DecodeError& error) {
        std::fprintf(stderr, "the XML mode wrote a stream that does not decode: %s\n", error.what());
        std::abort();
    }
    return 0;
}
