// An index of the stream that a text was converted from, so that its conversion back can keep
// what the text does not show: the values' types and exact payloads, and the place of each token.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "AbxFormat.h"
#include "ByteSpans.h"

namespace vantrel {

// The elements of a stream in document order, each with its attributes, its children and the
// tokens among its children: TEXT, and the tokens that a decoded text drops (a START_DOCUMENT after
// the first one, kinds 5 to 14). Element 0 is the document itself, whose only child is the root
// element and whose tokens are those outside it. Every view points into the stream's bytes, which
// the caller keeps alive.
class OriginalStream {
public:
    static constexpr std::uint32_t NONE = UINT32_MAX;

    struct Attribute {
        std::string_view name;
        std::string_view payload;  // as abx::renderValue reads it
        abx::DataType type;
    };
    // A token among an element's children, as its token byte and payload.
    struct Piece {
        std::string_view payload;
        std::uint32_t childrenBefore;  // how many child elements precede it
        std::uint8_t token;
    };
    struct Element {
        std::uint32_t name = 0;  // into the table
        ByteSpans::Span text;    // the non-blank TEXT pieces joined, as the decoder joins them
        std::uint32_t firstAttribute = 0;
        std::uint32_t attributeCount = 0;
        std::uint32_t firstChild = 0;  // into children()
        std::uint32_t childCount = 0;
        std::uint32_t firstPiece = 0;
        std::uint32_t pieceCount = 0;
    };

    // Reads the whole stream; throws abx::DecodeError naming it as the original ("Original stream:
    // Invalid magic number", ...), with the offset where the fault was found, for a stream that the
    // decoder would refuse (in normal mode: a stream with several top-level elements is refused too).
    explicit OriginalStream(std::string_view bytes);

    const Element& element(std::uint32_t index) const { return elements[index]; }
    std::uint32_t child(const Element& parent, std::uint32_t position) const { return children[parent.firstChild + position]; }
    // The attribute at this position among the element's.
    Attribute attribute(const Element& owner, std::uint32_t position) const {
        const StoredAttribute& stored = attributes[owner.firstAttribute + position];
        return {table[stored.name], stream.substr(stored.payload, stored.size), stored.type};
    }
    Piece piece(const Element& owner, std::uint32_t position) const {
        const StoredPiece& stored = pieces[owner.firstPiece + position];
        return {stream.substr(stored.payload, stored.size), stored.childrenBefore, stored.token};
    }
    std::string_view name(const Element& element) const { return table[element.name]; }
    std::string_view text(const Element& element) const { return bytes.view(element.text); }

    // The element's first attribute of that name, looked for first at `position` among its
    // attributes (the place after the one found before); its position, or NONE.
    std::uint32_t findAttribute(const Element& owner, std::string_view name, std::uint32_t position) const;

    // An attribute as it is kept: its name's table index, and where its payload stands in the stream.
    struct StoredAttribute {
        std::uint32_t name;
        std::uint32_t payload;
        std::uint16_t size;
        abx::DataType type;
    };

    // A piece as it is kept: where its payload stands in the stream.
    struct StoredPiece {
        std::uint32_t payload;
        std::uint32_t childrenBefore;
        std::uint16_t size;
        std::uint8_t token;
    };

private:
    void read();

    std::vector<Element> elements;
    std::vector<std::uint32_t> children;  // each element's children together, in order
    std::string_view stream;
    std::vector<std::string_view> table;  // the stream's interned strings
    std::vector<StoredAttribute> attributes;  // each element's attributes together, in order
    std::vector<StoredPiece> pieces;      // each element's pieces together, in order
    ByteSpans bytes;                      // the stream, and the texts joined from several pieces
};

}  // namespace vantrel
