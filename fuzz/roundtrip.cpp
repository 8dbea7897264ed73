// Whatever the library's fromXml accepts, pelorin's decoder must read without error, giving back
// every element (names, nesting, order), every attribute (a repeated name keeps its first place
// and takes its last value) and the element's non-blank character data, joined. The text toXml
// then writes must be a fixed point: fromXml reads it, and toXml writes the same text again for
// what fromXml wrote.
#include <algorithm>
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
#include "XMLByteClasses.h"
#include "XMLParser.h"
#include "abx/abx.h"
#include "decodeDocument.h"
#include "renderValue.h"

namespace {

using pelorin::ElementTree;
using pelorin::NONE;
using pelorin::RecordIndex;

[[noreturn]] void fail(const char* what, std::string_view expected, std::string_view found) {
    std::fprintf(stderr, "round trip mismatch: %s: expected \"%.*s\", found \"%.*s\"\n", what,
                 static_cast<int>(expected.size()), expected.data(), static_cast<int>(found.size()), found.data());
    std::abort();
}

// What the decoder must hold for one parsed element.
struct Expected {
    std::string_view name;
    std::vector<std::pair<std::string_view, std::string_view>> attributes;
    std::string text;
    std::vector<std::size_t> elements;  // indices in Model::elements
};

// Gathers what the decoder must hold from the parser's events: every element with its name, its
// attributes (a repeated name keeps its first place and takes its last value), its non-blank
// character data joined, and its child elements in order.
class Model {
public:
    std::uint32_t startElement(std::string_view name) {
        if (!open.empty()) elements[open.back()].elements.push_back(elements.size());
        open.push_back(elements.size());
        elements.push_back({name, {}, {}, {}});
        return 0;
    }
    void attribute(std::string_view name, std::string_view value) {
        auto& attributes = elements[open.back()].attributes;
        for (auto& [seen, last] : attributes) {
            if (seen == name) {
                last = value;
                return;
            }
        }
        attributes.emplace_back(name, value);
    }
    void endElement(std::string_view, std::uint32_t) { open.pop_back(); }
    void text(std::string_view run) { elements[open.back()].text += run; }
    // A blank section is written, but the decoder drops blank text.
    void cdata(std::string_view content) {
        if (!abx::isBlank(content)) elements[open.back()].text += content;
    }
    void comment(std::string_view) {}

    std::vector<Expected> elements;  // the document element first

private:
    std::vector<std::size_t> open;
};

std::string rendered(const pelorin::XMLAttribute& attribute) {
    std::string text(pelorin::renderedSize(attribute.type, attribute.value()), '\0');
    text.resize(static_cast<std::size_t>(pelorin::renderValue(attribute.type, attribute.value(), text.data()) - text.data()));
    return text;
}

void compare(const Model& model, const ElementTree& tree) {
    std::vector<std::pair<std::size_t, RecordIndex>> work{{0, pelorin::ROOT}};
    while (!work.empty()) {
        const auto [node, index] = work.back();
        work.pop_back();
        const Expected& expected = model.elements[node];
        const pelorin::XMLElement& element = tree.element(index);
        if (tree.elementName(element) != expected.name) fail("element name", expected.name, tree.elementName(element));

        std::size_t i = 0;
        tree.forEachAttribute(element, index, [&](RecordIndex a) {
            if (i == expected.attributes.size()) fail("extra attribute", "", tree.attributeName(a));
            const auto& [name, value] = expected.attributes[i++];
            if (tree.attributeName(a) != name) fail("attribute name", name, tree.attributeName(a));
            const std::string text = rendered(tree.attribute(a));
            if (text != value) fail("attribute value", value, text);
        });
        if (i < expected.attributes.size()) fail("missing attribute", expected.attributes[i].first, "");

        if (tree.text(element) != expected.text) fail("text", expected.text, tree.text(element));

        RecordIndex child = element.firstChild;
        for (const std::size_t expectedChild : expected.elements) {
            if (child == NONE) fail("missing child", model.elements[expectedChild].name, "");
            work.emplace_back(expectedChild, child);
            child = tree.element(child).nextSibling;
        }
        if (child != NONE) fail("extra child", "", tree.elementName(tree.element(child)));
    }
}

// Whether pelorin's text can name the element and its attributes so that vantrel reads them back:
// plain names (no whitespace, quote, '=', '<', '>' or '/'; an element name not beginning as a
// comment or a CDATA section does), and values that do not hold both quote characters.
bool writableExactly(const Model& model) {
    const auto plain = [](std::string_view name) {
        return std::none_of(name.begin(), name.end(),
                            [](char c) { return abx::isSpace(c) || std::string_view("\"'=<>/").find(c) != std::string_view::npos; });
    };
    for (const Expected& element : model.elements) {
        if (!plain(element.name) || element.name.starts_with("!--") || element.name.starts_with("![CDATA[")) return false;
        for (const auto& [name, value] : element.attributes)
            if (!plain(name) || (value.find('"') != std::string_view::npos && value.find('\'') != std::string_view::npos))
                return false;
    }
    return true;
}

// pelorin's text is a fixed point of the pair: back through vantrel and pelorin it is the same, in
// both modes.
void checkFixedPoint(std::string_view stream) {
    std::string text;
    std::string again;
    try {
        text = abx::toXml(stream);
        // A document element whose name begins with "?xml" is read back as a declaration.
        if (text.starts_with("<?xml")) return;
        again = abx::toXml(abx::fromXml(text));
    } catch (const std::runtime_error& error) {
        fail("text read back", text, error.what());
    }
    if (again != text) fail("text after a second round", text, again);

    // The same in the XML mode, for a stream that XML can carry.
    try {
        text = abx::toXml(stream, abx::ToXmlOptions{false, true});
    } catch (const abx::DecodeError&) {
        return;
    }
    try {
        again = abx::toXml(abx::fromXml(text, abx::FromXmlOptions{.xml = true, .typesFrom = {}}), abx::ToXmlOptions{false, true});
    } catch (const std::runtime_error& error) {
        fail("text read back in the XML mode", text, error.what());
    }
    if (again != text) fail("text of the XML mode after a second round", text, again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string encoded;
    try {
        encoded = abx::fromXml(text);
    } catch (const abx::ParseError&) {
        return 0;  // refused: nothing was written
    }
    // The text was read without error, so reading it again gives the same document.
    const std::string_view stream = encoded;
    Model model;
    vantrel::XMLParser parser(text);
    parser.skipDeclaration();
    parser.parseInto(model);
    try {
        pelorin::AbxReader reader(stream);
        compare(model, pelorin::decodeDocument(reader, false));
    } catch (const std::runtime_error& error) {
        fail("decoding failed", "", error.what());
    }
    if (writableExactly(model)) checkFixedPoint(stream);
    // The stream ends with its END_DOCUMENT byte: without it the decoder runs out of bytes.
    try {
        pelorin::AbxReader reader(stream.substr(0, stream.size() - 1));
        pelorin::decodeDocument(reader, false);
        fail("a stream without END_DOCUMENT decoded", "", "");
    } catch (const std::runtime_error& error) {
        if (std::string_view(error.what()) != "Could not read byte")
            fail("stream without END_DOCUMENT", "Could not read byte", error.what());
    }
    return 0;
}
