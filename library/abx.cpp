// The library's conversions: pelorin's and vantrel's cores behind include/abx/abx.h.
#include "abx/abx.h"

#include <algorithm>

#include "AbxFormat.h"
#include "AbxReader.h"
#include "abxVersion.h"
#include "decodeToText.h"
#include "encodeDocument.h"

namespace abx {

std::string_view version() noexcept { return ABX_VERSION; }

bool isAbx(std::string_view bytes) noexcept {
    return bytes.size() >= MAGIC.size() &&
           std::equal(MAGIC.begin(), MAGIC.end(), bytes.begin(),
                      [](unsigned char magic, char byte) { return magic == static_cast<unsigned char>(byte); });
}

void toXml(std::string_view stream, bool multiRoot, const Writer& write) {
    pelorin::AbxReader reader(stream);
    pelorin::decodeToText(reader, multiRoot, [&write] { return write; });
}

std::string toXml(std::string_view stream, bool multiRoot) {
    std::string text;
    text.reserve(expectedTextSize(stream.size()));
    toXml(stream, multiRoot, [&text](std::string_view bytes) { text.append(bytes); });
    return text;
}

namespace {

vantrel::EncodedStream encoded(std::string_view text, const FromXmlOptions& options) {
    return options.typesFrom ? vantrel::encodeDocument(text, *options.typesFrom) : vantrel::encodeDocument(text);
}

}  // namespace

void fromXml(std::string_view text, const Writer& write) { write(vantrel::encodeDocument(text)); }

std::string fromXml(std::string_view text) { return vantrel::encodeDocument(text); }

void fromXml(std::string_view text, const FromXmlOptions& options, const Writer& write) { write(encoded(text, options)); }

std::string fromXml(std::string_view text, const FromXmlOptions& options) { return encoded(text, options); }

}  // namespace abx
