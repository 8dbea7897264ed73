#include "checkStore.h"

#include <map>
#include <stdexcept>

#include "AbxReader.h"
#include "ByteSpanReader.h"
#include "CheckedDocument.h"
#include "Store.h"
#include "readToken.h"

namespace keltis {

void checkStream(std::string_view bytes) {
    // The reader has consumed what it read of a wrong magic: the fault is at the start.
    if (bytes.substr(0, abx::MAGIC.size()) != std::string_view(reinterpret_cast<const char*>(abx::MAGIC.data()), abx::MAGIC.size()))
        throw std::runtime_error("Invalid magic number (at byte 0)");
    pelorin::AbxReader reader(bytes);
    try {
        const pelorin::CheckedDocument checked(reader, false);
    } catch (const abx::DecodeError& error) {
        throw std::runtime_error(std::string(error.what()) + " (at byte " + std::to_string(reader.offset()) + ")");
    }
}

std::string checkStore(std::string_view bytes) {
    using abx::TokenKind;
    checkStream(bytes);
    const Store store(bytes);

    std::size_t before = 0;
    abx::ByteSpanReader reader(bytes);
    reader.readRun(abx::MAGIC.size(), "Could not read byte");
    for (; reader.position() < store.body; ++before) passOverLeadingToken(reader);
    std::size_t documents = 0;
    std::size_t attributeTokens = 0;
    std::map<unsigned, std::size_t> unnamed;  // by kind
    for (;;) {
        const Token token = readToken(reader);
        if (token.kind() == TokenKind::END_DOCUMENT) break;
        if (token.kind() == TokenKind::START_DOCUMENT) ++documents;
        if (token.kind() == TokenKind::ATTRIBUTE) ++attributeTokens;
        if (token.kind() > TokenKind::TEXT && token.kind() < TokenKind::ATTRIBUTE) ++unnamed[static_cast<unsigned>(token.kind())];
    }
    const std::size_t after = bytes.size() - reader.position();
    std::size_t attributes = 0;
    for (std::uint32_t element = 1; element < store.elements.size(); ++element) attributes += store.attributesOf(element).size();

    std::string report = std::to_string(store.elements.size() - 1) + " elements, " + std::to_string(attributes) + " attributes, " + std::to_string(store.definitions.size()) + " interned strings\n";
    const auto passed = [&report](std::size_t count, const std::string& what) {
        if (count != 0) report += "passed over: " + std::to_string(count) + " " + what + "\n";
    };
    passed(before, "tokens before START_DOCUMENT");
    passed(documents - 1, "START_DOCUMENT tokens after the first");
    for (const auto& [kind, count] : unnamed) passed(count, "tokens of the unnamed kind " + std::to_string(kind));
    passed(attributeTokens - attributes, "attribute values hidden by a later one of the same name");
    passed(after, "bytes after END_DOCUMENT");
    return report;
}

}  // namespace keltis
