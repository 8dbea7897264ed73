// The events of a parsed text, kept in order, so that the text can be compared with another
// document before its tokens are written.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "TextJoiner.h"
#include "XMLByteClasses.h"
#include "groupByOwner.h"

namespace vantrel {

// A receiver of XMLParser::parseInto that records what it receives. Element 0 is the document,
// whose only child is the document element. Every view points into the parsed text.
class RecordedText {
public:
    struct Attribute {
        std::string_view name;
        std::string_view value;
    };
    struct Element {
        std::string_view name;
        std::string_view text;  // the non-blank pieces joined, as a decoder of the written stream joins them
        std::uint32_t joined = TextJoiner::NOT_JOINED;
        std::uint32_t firstAttribute = 0;
        std::uint32_t attributeCount = 0;
        std::uint32_t firstChild = 0;  // into children
        std::uint32_t childCount = 0;
    };
    enum class EventKind : std::uint8_t { START, END, TEXT };
    struct Event {
        std::string_view text;  // of a TEXT event: the bytes of the TEXT token
        std::uint32_t element;  // the element that starts, ends or holds the text
        EventKind kind;
    };

    RecordedText() : elements(1), open{0} {}

    // Room for the records of about `textSize` bytes of text.
    void reserve(std::size_t textSize) {
        elements.reserve(std::min<std::size_t>(textSize / 32, 1 << 22));
        parents.reserve(elements.capacity());
        attributes.reserve(std::min<std::size_t>(textSize / 16, 1 << 23));
        events.reserve(2 * elements.capacity());
    }

    std::uint32_t startElement(std::string_view name) {
        const auto index = static_cast<std::uint32_t>(elements.size());
        Element& element = elements.emplace_back();
        element.name = name;
        element.firstAttribute = static_cast<std::uint32_t>(attributes.size());
        parents.push_back(open.back());
        open.push_back(index);
        events.push_back({{}, index, EventKind::START});
        return index;
    }
    void attribute(std::string_view name, std::string_view value) {
        attributes.push_back({name, value});
        ++elements[open.back()].attributeCount;
    }
    void endElement(std::string_view, std::uint32_t) {
        events.push_back({{}, open.back(), EventKind::END});
        open.pop_back();
    }
    void text(std::string_view run) { addText(run); }
    // Written as a TEXT token when not empty, as the plain conversion writes it.
    void cdata(std::string_view content) {
        if (!content.empty()) addText(content);
    }
    void comment(std::string_view) {}
    // Lists each element's children; called once the parse has returned.
    void finish() {
        children.resize(parents.size());
        for (std::uint32_t i = 0; i < children.size(); ++i) children[i] = i + 1;
        const std::vector<std::uint32_t> starts = groupByOwner(children, parents, elements.size());
        for (std::size_t e = 0; e < elements.size(); ++e) {
            elements[e].firstChild = starts[e];
            elements[e].childCount = starts[e + 1] - starts[e];
        }
    }

    std::uint32_t child(const Element& parent, std::uint32_t position) const { return children[parent.firstChild + position]; }

    std::vector<Element> elements;
    std::vector<Attribute> attributes;  // each element's together, in order
    std::vector<Event> events;          // in document order
    std::vector<std::uint32_t> children;

private:
    void addText(std::string_view bytes) {
        Element& owner = elements[open.back()];
        if (!abx::isBlank(bytes)) texts.append(owner.text, owner.joined, bytes);
        events.push_back({bytes, open.back(), EventKind::TEXT});
    }

    std::vector<std::uint32_t> parents;  // of elements 1 on
    std::vector<std::uint32_t> open;     // the document, then the open elements, innermost last
    TextJoiner texts;
};

}  // namespace vantrel
