// Any bytes through pelorin's decoder and text writer, in both modes: each input either decodes
// and is written, or raises a runtime error; nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "AbxReader.h"
#include "TextOutput.h"
#include "decodeDocument.h"
#include "writeElement.h"

namespace {

// One output for the whole run, as its buffer is large; the text goes nowhere.
pelorin::TextOutput& sink() {
    static pelorin::TextOutput out([](std::string_view) {});
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const bool multiRoot : {false, true}) {
        try {
            pelorin::AbxReader reader(bytes);
            const pelorin::ElementTree tree = pelorin::decodeDocument(reader, multiRoot);
            pelorin::TextOutput& out = sink();
            pelorin::writeElement(tree, pelorin::ROOT, 0, out);
            out.flush();
        } catch (const std::runtime_error&) {
        }
    }
    return 0;
}
