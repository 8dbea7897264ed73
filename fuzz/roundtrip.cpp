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
#include "CheckedDocument.h"
#include "renderValue.h"
#include "walkDocument.h"

namespace {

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

std::string rendered(abx::DataType type, std::string_view payload) {
    std::string text(pelorin::renderedSize(type, payload), '\0');
    text.resize(static_cast<std::size_t>(pelorin::renderValue(type, payload, text.data()) - text.data()));
    return text;
}

// Compares the elements the decoder hands on, in document order, with the model's.
class Comparison {
public:
    Comparison(const Model& expected, const pelorin::CheckedDocument& decoded) : model(expected), document(decoded) {
        // The model's elements stand in document order too; their depths follow from the children.
        depths.assign(model.elements.size(), 0);
        for (std::size_t i = 0; i < model.elements.size(); ++i)
            for (const std::size_t child : model.elements[i].elements) depths[child] = depths[i] + 1;
    }

    void start(const pelorin::ElementStart& element) {
        if (next == model.elements.size()) fail("extra element", "", element.name);
        const Expected& expected = model.elements[next];
        if (element.name != expected.name) fail("element name", expected.name, element.name);
        if (element.depth != depths[next]) fail("element depth", expected.name, element.name);
        if (element.hasChildren != !expected.elements.empty()) fail("children", expected.name, element.name);
        std::size_t i = 0;
        for (const pelorin::Attribute& a : element.attributes) {
            const std::string_view name = document.name(a.name);
            if (i == expected.attributes.size()) fail("extra attribute", "", name);
            const auto& [expectedName, value] = expected.attributes[i++];
            if (name != expectedName) fail("attribute name", expectedName, name);
            const std::string text = rendered(a.type, document.value(a));
            if (text != value) fail("attribute value", value, text);
        }
        if (i < expected.attributes.size()) fail("missing attribute", expected.attributes[i].first, "");
        if (element.text != expected.text) fail("text", expected.text, element.text);
        ++next;
    }
    void end(std::string_view, std::size_t) {}

    void finish() const {
        if (next < model.elements.size()) fail("missing element", model.elements[next].name, "");
    }

private:
    const Model& model;
    const pelorin::CheckedDocument& document;
    std::vector<std::size_t> depths;
    std::size_t next = 0;
};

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
        pelorin::CheckedDocument document(reader, false);
        Comparison comparison(model, document);
        pelorin::walkDocument(document, comparison);
        comparison.finish();
    } catch (const std::runtime_error& error) {
        fail("decoding failed", "", error.what());
    }
    if (writableExactly(model)) checkFixedPoint(stream);
    // The stream ends with its END_DOCUMENT byte: without it the decoder runs out of bytes.
    try {
        pelorin::AbxReader reader(stream.substr(0, stream.size() - 1));
        pelorin::CheckedDocument document(reader, false);
        fail("a stream without END_DOCUMENT decoded", "", "");
    } catch (const std::runtime_error& error) {
        if (std::string_view(error.what()) != "Could not read byte")
            fail("stream without END_DOCUMENT", "Could not read byte", error.what());
    }
    return 0;
}
