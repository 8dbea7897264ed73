#pragma once

#include <cstddef>

#include "TextOutput.h"
#include "XMLElement.h"

namespace pelorin {

// Writes an element and its subtree as indented XML text, one tag per line, nothing escaped;
// the element itself stands at the given number of spaces, each level below it 2 more.
void writeElement(const XMLElement& element, std::size_t indentation, TextOutput& out);

}  // namespace pelorin
