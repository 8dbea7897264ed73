#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelorin {

// Index of an element or attribute in its ElementTree; NONE stands for "no such record".
using RecordIndex = std::uint32_t;
inline constexpr RecordIndex NONE = UINT32_MAX;

// One attribute: its name, its value already rendered as text, and the element's next attribute.
struct XMLAttribute {
    const std::string* name = nullptr;
    std::string_view value;
    RecordIndex next = NONE;
};

// One decoded element: its name, all its non-blank character data joined, its attributes in
// order of first appearance and its children in order, both as linked lists of indices.
struct XMLElement {
    const std::string* name = nullptr;
    std::string_view text;
    RecordIndex firstAttribute = NONE;
    RecordIndex lastAttribute = NONE;
    RecordIndex attributeCount = 0;
    RecordIndex firstChild = NONE;
    RecordIndex lastChild = NONE;
    RecordIndex nextSibling = NONE;
};

}  // namespace pelorin
