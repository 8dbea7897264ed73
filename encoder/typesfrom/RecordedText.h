// The elements of a parsed text, with their attributes and text, kept so that the text can be
// compared with another document before its tokens are written.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "ByteSpans.h"
#include "XMLByteClasses.h"
#include "groupByOwner.h"

namespace vantrel {

// A receiver of XMLParser::parseInto that records what it receives. Element 0 is the document,
// whose only child is the document element. Bytes are kept as spans of the parsed text, or of the
// copies made beside it of those that are not in the text (values the XML mode decodes, texts
// joined from several pieces), which last as long as this object.
class RecordedText {
public:
    using Span = ByteSpans::Span;
    struct Attribute {
        Span name;
        Span value;
    };
    struct Element {
        Span name;
        Span text;  // the non-blank pieces joined, as a decoder of the written stream joins them
        std::uint32_t firstAttribute = 0;
        std::uint32_t attributeCount = 0;
        std::uint32_t firstChild = 0;  // into children
        std::uint32_t childCount = 0;
        std::uint32_t firstPiece = 0;  // into pieces
        std::uint32_t pieceCount = 0;
    };
    // A TEXT token among an element's children.
    struct Piece {
        Span bytes;
        std::uint32_t childrenBefore;  // how many child elements precede it
    };

    explicit RecordedText(std::string_view parsedText) : elements(1), bytes(parsedText), open{0} {}

    // Room for the records of about `textSize` bytes of text.
    void reserve(std::size_t textSize) {
        elements.reserve(std::min<std::size_t>(textSize / 32, 1 << 22));
        parents.reserve(elements.capacity());
        attributes.reserve(std::min<std::size_t>(textSize / 16, 1 << 23));
    }

    std::string_view view(Span span) const { return bytes.view(span); }
    std::string_view name(const Element& element) const { return view(element.name); }
    std::string_view text(const Element& element) const { return view(element.text); }

    std::uint32_t startElement(std::string_view name) {
        const auto index = static_cast<std::uint32_t>(elements.size());
        Element& element = elements.emplace_back();
        element.name = bytes.kept(name);
        element.firstAttribute = static_cast<std::uint32_t>(attributes.size());
        parents.push_back(open.back());
        ++elements[open.back()].childCount;
        open.push_back(index);
        maxDepth = std::max(maxDepth, open.size());
        return index;
    }
    void attribute(std::string_view name, std::string_view value) {
        attributes.push_back({bytes.kept(name), bytes.kept(value)});
        ++elements[open.back()].attributeCount;
    }
    void endElement(std::string_view, std::uint32_t) { open.pop_back(); }
    void text(std::string_view run) { addText(run); }
    // Written as a TEXT token when not empty, as the plain conversion writes it.
    void cdata(std::string_view content) {
        if (!content.empty()) addText(content);
    }
    void comment(std::string_view) {}
    // Lists each element's children and pieces, and joins the texts that came in several
    // pieces; called once the parse has returned.
    void finish() {
        children.resize(parents.size());
        for (std::uint32_t i = 0; i < children.size(); ++i) children[i] = i + 1;
        const std::vector<std::uint32_t> childStarts = groupByOwner(children, parents, elements.size());
        const std::vector<std::uint32_t> pieceStarts = groupByOwner(pieces, pieceOwners, elements.size());
        std::vector<std::uint32_t>().swap(parents);
        std::vector<std::uint32_t>().swap(pieceOwners);
        for (std::size_t e = 0; e < elements.size(); ++e) {
            Element& element = elements[e];
            element.firstChild = childStarts[e];
            element.firstPiece = pieceStarts[e];
            element.pieceCount = pieceStarts[e + 1] - pieceStarts[e];
            if (joinedTexts == 0) continue;
            bytes.join(element.text, element.pieceCount, [&](std::uint32_t i) {
                const std::string_view run = view(piece(element, i).bytes);
                return abx::isBlank(run) ? std::string_view() : run;
            });
        }
    }

    std::uint32_t child(const Element& parent, std::uint32_t position) const { return children[parent.firstChild + position]; }
    const Piece& piece(const Element& owner, std::uint32_t position) const { return pieces[owner.firstPiece + position]; }

    // The most elements open at once, the document included.
    std::size_t depth() const { return maxDepth; }

    std::vector<Element> elements;
    std::vector<Attribute> attributes;  // each element's together, in order
    std::vector<std::uint32_t> children;

private:
    void addText(std::string_view run) {
        const Span span = bytes.kept(run);
        Element& owner = elements[open.back()];
        if (!abx::isBlank(run) && ByteSpans::addPiece(owner.text, span)) ++joinedTexts;
        pieces.push_back({span, owner.childCount});  // the children begun so far have ended
        pieceOwners.push_back(open.back());
    }

    ByteSpans bytes;  // the text, and the copies of what the records keep from elsewhere
    std::vector<Piece> pieces;           // each element's together, in order
    std::vector<std::uint32_t> parents;  // of elements 1 on, until finish()
    std::vector<std::uint32_t> pieceOwners;
    std::vector<std::uint32_t> open;  // the document, then the open elements, innermost last
    std::size_t maxDepth = 1;
    std::size_t joinedTexts = 0;
};

}  // namespace vantrel
