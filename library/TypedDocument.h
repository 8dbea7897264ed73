// A document whose attributes keep their data types: what the Python module's abx.parse and
// abx.serialize work on. It is read through pelorin's decode and written with vantrel's AbxWriter.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "AbxFormat.h"
#include "abx/abx.h"

namespace abx {

// One attribute: the data type of its token and the value in that type's encoding, as
// AbxReader::readAttributeValue gives it and AbxWriter::writeAttribute takes it (the bytes of a
// string or byte array, the 4 or 8 big-endian bytes of a number, nothing for NULL_VALUE,
// TRUE_VALUE and FALSE_VALUE).
struct TypedAttribute {
    std::string name;
    DataType type = DataType::STRING;
    std::string payload;
};

// One element: its name, its attributes (names distinct, in order of first appearance), its text
// (the non-blank pieces joined, as pelorin joins them) and its children in order. A child may be
// held by several parents; a tree is released without recursion, however deep.
struct TypedElement {
    TypedElement() = default;
    TypedElement(const TypedElement&) = delete;
    TypedElement& operator=(const TypedElement&) = delete;
    ~TypedElement();

    std::string name;
    std::vector<TypedAttribute> attributes;
    std::string text;
    std::vector<std::shared_ptr<TypedElement>> children;
};

// The root element of a stream, decoded as pelorin decodes it. Throws DecodeError, with pelorin's
// message and its offset.
std::shared_ptr<TypedElement> parseTyped(std::string_view stream);

// The stream of a document: START_DOCUMENT, each element's START_TAG, its attributes with their
// types, its text as one TEXT token in front of its children, END_TAG; END_DOCUMENT. Names and
// INTERNED_STRING values share one table in order of first appearance, as vantrel writes it, so
// parseTyped's result of such a stream gives back its bytes. Throws ParseError for a name, value
// or text longer than 65535 bytes, and std::invalid_argument for an element inside itself.
std::string serializeTyped(const TypedElement& root);

}  // namespace abx
