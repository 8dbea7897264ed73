// The library's conversions: pelorin's and vantrel's cores behind include/abx/abx.h.
#include "abx/abx.h"

#include "AbxFormat.h"
#include "AbxReader.h"
#include "abxVersion.h"
#include "decodeToText.h"
#include "encodeDocument.h"

namespace abx {

std::string_view version() noexcept { return ABX_VERSION; }

bool isAbx(std::string_view bytes) noexcept {
    return startsWithMagic(bytes);
}

void toXml(std::string_view stream, const ToXmlOptions& options, const Writer& write) {
    pelorin::AbxReader reader(stream);
    pelorin::decodeToText(reader, options, write);
}

std::string toXml(std::string_view stream, const ToXmlOptions& options) {
    std::string text;
    text.reserve(expectedTextSize(stream.size()));
    toXml(stream, options, [&text](std::string_view bytes) { text.append(bytes); });
    return text;
}

void toXml(std::string_view stream, bool multiRoot, const Writer& write) { toXml(stream, ToXmlOptions{multiRoot}, write); }

std::string toXml(std::string_view stream, bool multiRoot) { return toXml(stream, ToXmlOptions{multiRoot}); }

// The whole stream is kept until the text has converted: `write` promises to see only a success.
void fromXml(std::string_view text, const FromXmlOptions& options, const Writer& write) {
    vantrel::encodeDocument(text, options).forEachBlock(write);
}

// The blocks join the string as they fill (from its start again for the XML mode's second run);
// a failed conversion drops it whole.
std::string fromXml(std::string_view text, const FromXmlOptions& options) {
    std::string stream;
    vantrel::encodeDocument(text, options, [&stream](std::string_view block) { stream.append(block); }, [&stream] { stream.clear(); });
    return stream;
}

void fromXml(std::string_view text, const Writer& write) { fromXml(text, FromXmlOptions{}, write); }

std::string fromXml(std::string_view text) { return fromXml(text, FromXmlOptions{}); }

}  // namespace abx
