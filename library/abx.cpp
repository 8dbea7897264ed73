#include "abx/abx.h"

#include "AbxReader.h"
#include "TextOutput.h"
#include "abxVersion.h"
#include "decodeToText.h"
#include "encodeDocument.h"

namespace abx {

std::string_view version() noexcept { return ABX_VERSION; }

std::string toXml(std::string_view stream, bool multiRoot) {
    pelorin::AbxReader reader(stream);
    std::string text;
    pelorin::decodeToText(reader, multiRoot, [&text, stream]() -> pelorin::TextOutput::Destination {
        // A package store's text is about twice its stream; pages reserved beyond that are never touched.
        text.reserve(3 * stream.size() + pelorin::TextOutput::BUFFER_SIZE);
        return [&text](std::string_view bytes) { text.append(bytes); };
    });
    return text;
}

std::string fromXml(std::string_view text) { return std::string(vantrel::encodeDocument(text).view()); }

}  // namespace abx
