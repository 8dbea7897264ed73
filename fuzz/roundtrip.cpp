// Whatever vantrel's parser accepts and its writer writes, pelorin's decoder must read without
// error, giving back every element (names, nesting, order), every attribute (a repeated name keeps
// its first place and takes its last value) and the element's non-blank character data, joined.
// The text pelorin then writes must be a fixed point: vantrel reads it, and pelorin writes the
// same text again for what vantrel wrote.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "AbxReader.h"
#include "AbxWriter.h"
#include "TextOutput.h"
#include "XMLParser.h"
#include "decodeDocument.h"
#include "renderAttributeValue.h"
#include "writeElement.h"

namespace {

using pelorin::ElementTree;
using pelorin::NONE;
using pelorin::RecordIndex;
using vantrel::XMLNode;
using vantrel::XMLNodeKind;

[[noreturn]] void fail(const char* what, std::string_view expected, std::string_view found) {
    std::fprintf(stderr, "round trip mismatch: %s: expected \"%.*s\", found \"%.*s\"\n", what,
                 static_cast<int>(expected.size()), expected.data(), static_cast<int>(found.size()), found.data());
    std::abort();
}

bool isBlank(std::string_view bytes) {
    for (const unsigned char c : bytes)
        if (c != 0x20 && (c < 0x09 || c > 0x0D)) return false;
    return true;
}

// What the decoder must hold for one parsed element.
struct Expected {
    std::vector<std::pair<std::string_view, std::string_view>> attributes;
    std::string text;
    std::vector<const XMLNode*> elements;
};

Expected expectedOf(const XMLNode& element) {
    Expected result;
    for (const vantrel::XMLAttribute& attribute : element.attributes) {
        bool seen = false;
        for (auto& [name, value] : result.attributes) {
            if (name == attribute.name) {
                value = attribute.value;
                seen = true;
                break;
            }
        }
        if (!seen) result.attributes.emplace_back(attribute.name, attribute.value);
    }
    for (const XMLNode& child : element.children) {
        switch (child.kind) {
        case XMLNodeKind::Element: result.elements.push_back(&child); break;
        case XMLNodeKind::Text:
        case XMLNodeKind::CData:
            // Blank pieces are not written (text) or not kept by the decoder (CDATA).
            if (!isBlank(child.text)) result.text += child.text;
            break;
        case XMLNodeKind::Comment: break;
        }
    }
    return result;
}

void compare(const XMLNode& document, const ElementTree& tree) {
    std::vector<std::pair<const XMLNode*, RecordIndex>> work{{&document, pelorin::ROOT}};
    while (!work.empty()) {
        const auto [node, index] = work.back();
        work.pop_back();
        const pelorin::XMLElement& element = tree.element(index);
        if (tree.elementName(element) != node->name) fail("element name", node->name, tree.elementName(element));
        const Expected expected = expectedOf(*node);

        const std::vector<RecordIndex> attributes = tree.attributesOf(index);
        if (attributes.size() < expected.attributes.size())
            fail("missing attribute", expected.attributes[attributes.size()].first, "");
        if (attributes.size() > expected.attributes.size())
            fail("extra attribute", "", tree.attributeName(attributes[expected.attributes.size()]));
        for (std::size_t i = 0; i < attributes.size(); ++i) {
            const auto& [name, value] = expected.attributes[i];
            const pelorin::XMLAttribute& attribute = tree.attribute(attributes[i]);
            if (tree.attributeName(attributes[i]) != name) fail("attribute name", name, tree.attributeName(attributes[i]));
            const std::string text = pelorin::renderAttributeValue(attribute.type, attribute.value());
            if (text != value) fail("attribute value", value, text);
        }

        if (tree.text(element) != expected.text) fail("text", expected.text, tree.text(element));

        RecordIndex child = element.firstChild;
        for (const XMLNode* expectedChild : expected.elements) {
            if (child == NONE) fail("missing child", expectedChild->name, "");
            work.emplace_back(expectedChild, child);
            child = tree.element(child).nextSibling;
        }
        if (child != NONE) fail("extra child", "", tree.elementName(tree.element(child)));
    }
}

// The stream vantrel writes for a text, through the same path as the tool.
std::string encode(std::string_view text) {
    vantrel::XMLParser parser(text);
    parser.skipDeclaration();
    vantrel::AbxWriter writer;
    writer.startDocument(text.size());
    vantrel::AbxStreamWriter tokens(writer);
    parser.parseInto(tokens);
    tokens.finish();
    writer.endDocument();
    return std::string(writer.view());
}

// The text pelorin writes for a stream.
std::string decode(const std::string& stream) {
    pelorin::AbxReader reader(stream);
    const ElementTree tree = pelorin::decodeDocument(reader, false);
    char* bytes = nullptr;
    std::size_t size = 0;
    std::FILE* file = open_memstream(&bytes, &size);
    if (file == nullptr) std::abort();
    {
        pelorin::TextOutput out(file);
        pelorin::writeElement(tree, pelorin::ROOT, 0, out);
        out.flush();
    }
    std::fclose(file);
    std::string text(bytes, size);
    std::free(bytes);
    return text;
}

void checkFixedPoint(const std::string& stream) {
    std::string text;
    std::string again;
    try {
        text = decode(stream);
        // A document element whose name begins with "?xml" is read back as a declaration.
        if (text.starts_with("<?xml")) return;
        again = decode(encode(text));
    } catch (const std::runtime_error& error) {
        fail("text read back", text, error.what());
    }
    if (again != text) fail("text after a second round", text, again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    XMLNode document;
    vantrel::AbxWriter writer;
    try {
        vantrel::XMLParser parser(text);
        parser.skipDeclaration();
        document = parser.parseNode();
        writer.writeDocument(document);
    } catch (const std::runtime_error&) {
        return 0;  // refused: nothing was written
    }
    const std::string& stream = writer.bytes();
    try {
        pelorin::AbxReader reader(stream);
        compare(document, pelorin::decodeDocument(reader, false));
    } catch (const std::runtime_error& error) {
        fail("decoding failed", "", error.what());
    }
    checkFixedPoint(stream);
    // The stream ends with its END_DOCUMENT byte: without it the decoder runs out of bytes.
    try {
        pelorin::AbxReader reader(std::string_view(stream).substr(0, stream.size() - 1));
        pelorin::decodeDocument(reader, false);
        fail("a stream without END_DOCUMENT decoded", "", "");
    } catch (const std::runtime_error& error) {
        if (std::string_view(error.what()) != "Could not read byte")
            fail("stream without END_DOCUMENT", "Could not read byte", error.what());
    }
    return 0;
}
