#include "abx/abx.h"

#include "AbxReader.h"
#include "abxVersion.h"
#include "decodeToText.h"
#include "encodeDocument.h"

namespace abx {

std::string_view version() noexcept { return ABX_VERSION; }

void toXml(std::string_view stream, bool multiRoot, const Writer& write) {
    pelorin::AbxReader reader(stream);
    pelorin::decodeToText(reader, multiRoot, write);
}

std::string toXml(std::string_view stream, bool multiRoot) {
    std::string text;
    // A package store's text is about twice its stream; pages reserved beyond that are never touched.
    text.reserve(3 * stream.size());
    toXml(stream, multiRoot, [&text](std::string_view bytes) { text.append(bytes); });
    return text;
}

// The whole stream is kept until the text has converted: `write` promises to see only a success.
void fromXml(std::string_view text, const Writer& write) { vantrel::encodeDocument(text).forEachBlock(write); }

std::string fromXml(std::string_view text) { return vantrel::encodeDocument(text).joined(); }

}  // namespace abx
