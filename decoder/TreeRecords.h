// The records of a decoded tree: elements and attributes, linked by index.
#pragma once

#include <cstdint>
#include <string_view>

#include "AbxFormat.h"

namespace pelorin {

// Index of an element or attribute in its ElementTree; NONE stands for "no such record".
using RecordIndex = std::uint32_t;
inline constexpr RecordIndex NONE = UINT32_MAX;

// One attribute: its name (an index into the tree's names) and its value as it stands in the
// stream, the payload of its data type, turned into text only when it is written (see
// renderValue.h). Every payload is at most 65535 bytes long.
struct XMLAttribute {
    const char* data = nullptr;
    std::uint32_t name = 0;
    std::uint16_t size = 0;
    abx::DataType type = abx::DataType::STRING;

    std::string_view value() const { return {data, size}; }
};

// One decoded element: its name, all its non-blank character data joined (kept in the tree, see
// ElementTree::text), its attributes in order of first appearance and its children in order, as
// a linked list of indices. The attributes that arrived while the element's were the last ones
// stored stand together from firstAttribute; the tree keeps any later ones apart.
struct XMLElement {
    std::uint32_t name = 0;  // an index into the tree's names
    RecordIndex text = NONE;  // an index into the tree's texts; NONE for an element without text
    RecordIndex firstAttribute = NONE;
    RecordIndex adjacentAttributes = 0;  // how many stand together from firstAttribute
    RecordIndex attributeCount = 0;
    RecordIndex firstChild = NONE;
    RecordIndex lastChild = NONE;
    RecordIndex nextSibling = NONE;
};

}  // namespace pelorin
