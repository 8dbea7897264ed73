// A document whose attributes keep their data types and whose text keeps its places among the
// children: what the Python module's abx.parse and abx.serialize work on. It is checked by
// pelorin's first pass, read into elements here, and written with vantrel's AbxWriter.
#pragma once

#include <cstddef>
#include <cstdint>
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
// Its name and payload share one string (and one allocation, when they need one).
class TypedAttribute {
public:
    TypedAttribute(std::string_view name, DataType dataType, std::string_view payload)
        : type(dataType), nameSize(static_cast<std::uint32_t>(name.size())) {
        bytes.reserve(name.size() + payload.size());
        bytes.append(name).append(payload);
    }

    std::string_view name() const { return std::string_view(bytes).substr(0, nameSize); }
    std::string_view payload() const { return std::string_view(bytes).substr(nameSize); }
    void setPayload(std::string_view payload) {
        bytes.resize(nameSize);
        bytes.append(payload);
    }

    DataType type;

private:
    std::string bytes;
    std::uint32_t nameSize;
};

// Character data that may be absent (null), which an empty text is not.
using OptionalText = std::unique_ptr<std::string>;

// One element: its name, its attributes (names distinct, in order of first appearance), its
// children in order, and its character data in the places of ElementTree's model: `text` before
// the first child, each child's `tail` after that child, up to the next one. A child may be held
// by several parents (it has one tail); a tree is released without recursion, however deep.
struct TypedElement {
    TypedElement() = default;
    TypedElement(const TypedElement&) = delete;
    TypedElement& operator=(const TypedElement&) = delete;
    ~TypedElement();

    std::string name;
    std::vector<TypedAttribute> attributes;
    OptionalText text;
    OptionalText tail;
    std::vector<std::shared_ptr<TypedElement>> children;
    // What the tree's user keeps with the element (the Python module: the element's attribute
    // dict), handed to releaseAttachment when the element goes; never copied.
    void* attachment = nullptr;
    static inline void (*releaseAttachment)(void*) = nullptr;
};

// The root element of a stream that pelorin decodes: attributes as pelorin reads them, each run of
// non-blank TEXT tokens joined into the text or tail where it stands (blank ones are dropped, as
// pelorin drops them); the root has no tail. Throws DecodeError, with pelorin's message and its offset.
std::shared_ptr<TypedElement> parseTyped(std::string_view stream);

// The stream of a document: START_DOCUMENT, each element's START_TAG, its attributes with their
// types, its text as one TEXT token, then each child followed by the child's tail as one TEXT
// token, END_TAG; END_DOCUMENT. Empty texts are not written, nor the root's tail. Names and
// INTERNED_STRING values share one table in order of first appearance, as vantrel writes it, so
// parseTyped's result of such a stream gives back its bytes. Throws ParseError for a name, value
// or text longer than 65535 bytes, and std::invalid_argument for an element inside itself.
std::string serializeTyped(const TypedElement& root);

}  // namespace abx
