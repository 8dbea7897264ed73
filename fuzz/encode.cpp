// Any bytes as XML text through vantrel's parser and writer: each input either gives a stream
// or raises a runtime error; nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "AbxWriter.h"
#include "XMLParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        vantrel::XMLParser parser(text);
        parser.skipDeclaration();
        const vantrel::XMLNode document = parser.parseNode();
        vantrel::AbxWriter writer;
        writer.writeDocument(document);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
