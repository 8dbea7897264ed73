#pragma once

#include <cstddef>

#include "ElementTree.h"
#include "TextOutput.h"

namespace pelorin {

// Writes an element and its subtree as indented XML text, one tag per line, nothing escaped;
// the element itself stands at the given number of spaces, each level below it 2 more.
void writeElement(const ElementTree& tree, RecordIndex element, std::size_t indentation, TextOutput& out);

}  // namespace pelorin
