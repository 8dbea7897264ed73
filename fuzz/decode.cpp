// Any bytes through the library's toXml, in each mode: each input either decodes to text or
// raises abx::DecodeError; nothing else may happen. A stream that decodes gives the same text when
// bytes follow its END_DOCUMENT, enough of them that every token is read without bounds checks.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "abx/abx.h"

namespace {

// More than the longest token: a 16-bit string length twice, with the bytes around.
constexpr std::size_t RUN_ON = std::size_t{1} << 18;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const bool multiRoot : {false, true}) {
        for (const bool xml : {false, true}) {
            const abx::ToXmlOptions options{multiRoot, xml};
            std::string text;
            try {
                text = abx::toXml(bytes, options);
            } catch (const abx::DecodeError&) {
                continue;
            }
            std::string runOn(bytes);
            runOn.resize(size + RUN_ON, '\0');
            if (abx::toXml(runOn, options) != text) {
                std::fprintf(stderr, "a stream decodes otherwise where bytes follow it (multiRoot %d, xml %d)\n", multiRoot, xml);
                std::abort();
            }
        }
    }
    return 0;
}
