#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "ChunkedVector.h"
#include "TextArena.h"
#include "XMLElement.h"

namespace pelorin {

// A decoded document: flat stores of elements and attributes linked by index, the bytes of
// their values and text, and the names they point to. Releasing it frees a few large blocks,
// whatever the depth of the document.
class ElementTree {
public:
    // Adds an element as the last child of parent, or with no parent when parent is NONE.
    RecordIndex addElement(const std::string& name, RecordIndex parent);
    void appendText(RecordIndex element, std::string_view piece);
    // Stores a value under a name; a name already present keeps its place and takes the value.
    // Names are compared by address: equal names must be the same string (see AbxReader).
    void setAttribute(RecordIndex element, const std::string& name, std::string_view value);

    const XMLElement& element(RecordIndex index) const { return elements[index]; }
    const XMLAttribute& attribute(RecordIndex index) const { return attributes[index]; }
    std::size_t size() const { return elements.size(); }

    // Where rendered values are kept.
    TextArena& valueBytes() { return arena; }
    // The strings that names point to, taken over from the reader.
    std::deque<std::string> names;

private:
    ChunkedVector<XMLElement> elements;
    ChunkedVector<XMLAttribute> attributes;
    TextArena arena;
    std::unordered_map<RecordIndex, std::string> joinedTexts;  // text that came in several pieces
    std::unordered_map<RecordIndex, std::unordered_map<const std::string*, RecordIndex>> attributeIndex;
};

}  // namespace pelorin
