#include "abx/abx.h"

#include "AbxReader.h"
#include "abxVersion.h"
#include "decodeToText.h"
#include "encodeDocument.h"

namespace abx {

std::string_view version() noexcept { return ABX_VERSION; }

void toXml(std::string_view stream, const ToXmlOptions& options, const Writer& write) {
    pelorin::AbxReader reader(stream);
    pelorin::decodeToText(reader, options, [&write] { return write; });
}

std::string toXml(std::string_view stream, const ToXmlOptions& options) {
    std::string text;
    // A package store's text is about twice its stream; pages reserved beyond that are never touched.
    text.reserve(3 * stream.size());
    toXml(stream, options, [&text](std::string_view bytes) { text.append(bytes); });
    return text;
}

void toXml(std::string_view stream, bool multiRoot, const Writer& write) { toXml(stream, ToXmlOptions{multiRoot, false}, write); }

std::string toXml(std::string_view stream, bool multiRoot) { return toXml(stream, ToXmlOptions{multiRoot, false}); }

void fromXml(std::string_view text, const FromXmlOptions& options, const Writer& write) {
    write(vantrel::encodeDocument(text, options).view());
}

std::string fromXml(std::string_view text, const FromXmlOptions& options) {
    return std::string(vantrel::encodeDocument(text, options).view());
}

void fromXml(std::string_view text, const Writer& write) { fromXml(text, FromXmlOptions{}, write); }

std::string fromXml(std::string_view text) { return fromXml(text, FromXmlOptions{}); }

}  // namespace abx
