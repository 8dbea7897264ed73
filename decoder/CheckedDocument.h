// The first of pelorin's two passes over a stream: every check of the document, and what the
// second pass, which writes it, cannot gather as it goes.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "AbxReader.h"
#include "ByteBuffer.h"
#include "ElementContent.h"

namespace pelorin {

// The number of an element in the order of the START_TAG tokens, from 0; in multi-root mode the
// element named "root" around the document is 0 and the stream's elements follow.
using Ordinal = std::uint32_t;

// An element whose attributes or text do not all come before its first child: all of them,
// gathered by the first pass. Its text is copied (the stream's bytes may still move as it is read).
struct LateElement {
    Ordinal ordinal = 0;
    AttributeList attributes;
    abx::ByteBuffer text;
};

// The attribute whose value the reader has just read as `value` (a view of its bytes).
inline Attribute attributeAt(const AbxReader& reader, std::uint32_t name, abx::DataType type, std::string_view value) {
    return {reader.offsetOf(value), name, static_cast<std::uint16_t>(value.size()), type};
}

// A stream that the reader has read through END_DOCUMENT and found to be a valid document.
class CheckedDocument {
public:
    // Checks the magic and every token up to END_DOCUMENT; throws abx::DecodeError, with the
    // reader's offset when the fault was found, for a stream that is not a valid document. With
    // multiRoot, every top-level element becomes a child of an element named "root". The reader
    // must outlive the document. With
    // xmlMode, notes in xmlDoubtful whether a name, string value or text may be one that XML 1.0
    // cannot carry (false means none is; checkXmlCarries tells which one is), and in xmlEscapes
    // whether a string value or text may hold a byte that the XML mode escapes (false: none does).
    CheckedDocument(AbxReader& streamReader, bool multiRootMode, bool xmlMode = false);

    AbxReader& reader;
    const bool multiRoot;
    AbxReader::Position body;  // the first START_DOCUMENT token
    std::vector<LateElement> late;  // in order of their ordinals
    // The elements, not late when it was found, in which an attribute name comes twice, in order.
    std::vector<Ordinal> repeating;
    bool xmlDoubtful = false;
    bool xmlEscapes = false;

    std::string_view name(std::uint32_t nameIndex) const { return reader.internedStrings[nameIndex]; }
    std::string_view value(const Attribute& attribute) const { return reader.bytes().substr(attribute.offset, attribute.size); }
};

}  // namespace pelorin
