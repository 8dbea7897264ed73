/*
 * Indexes a stream as a Store, which throws if it is damaged, and reports what it holds and what a
 * decoder passes over. The tokens before START_DOCUMENT are counted by a second reader; the other
 * numbers come from the store.
 */
#include "checkStore.h"

#include "ByteSpanReader.h"
#include "Store.h"
#include "TokenWalk.h"

namespace keltis {

namespace {

// Counts the tokens that abx::skipToStartDocument passes over.
struct CountingReader : abx::ByteSpanReader {
    using ByteSpanReader::ByteSpanReader;
    // Hides the base's function instead of overriding it, so it counts only for callers that know
    // the reader as a CountingReader.
    void skipPayload(abx::DataType type) {
        ++passed;
        ByteSpanReader::skipPayload(type);
    }
    std::size_t passed = 0;
};

}  // namespace

std::string checkStore(std::string_view bytes) {
    const Store store(bytes);
    CountingReader leading(bytes.substr(abx::MAGIC.size()));
    abx::skipToStartDocument(leading);
    std::size_t attributes = 0;
    for (std::uint32_t element = 1; element < store.elements.size(); ++element) attributes += store.attributesOf(element).size();

    std::string report = std::to_string(store.elements.size() - 1) + " elements, " + std::to_string(attributes) + " attributes, " + std::to_string(store.definitions.size()) + " interned strings\n";
    const auto passed = [&report](std::size_t count, const std::string& what) {
        if (count != 0) report += "passed over: " + std::to_string(count) + " " + what + "\n";
    };
    passed(leading.passed, "tokens before START_DOCUMENT");
    passed(store.passed.documents - 1, "START_DOCUMENT tokens after the first");
    for (std::size_t kind = 0; kind < store.passed.unnamed.size(); ++kind)
        passed(store.passed.unnamed[kind], "tokens of the unnamed kind " + std::to_string(kind));
    // attributesOf gives one attribute per name, so five tokens with three names in an element add
    // two here.
    passed(store.passed.attributeTokens - attributes, "attribute values hidden by a later one of the same name");
    passed(bytes.size() - store.passed.end, "bytes after END_DOCUMENT");
    return report;
}

}  // namespace keltis
