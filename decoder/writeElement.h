// pelorin's XML text writer: an ElementTree as indented XML text.
#pragma once

#include "ElementTree.h"
#include "TextOutput.h"

namespace pelorin {

// Writes the tree's root and its subtree as indented XML text, one tag per line, nothing escaped;
// the root stands at the start of its line, each level below it 2 spaces further in. With `xml`,
// values and text are escaped instead (see escapeXml.h) and values always stand in double quotes.
void writeElement(const ElementTree& tree, TextOutput& out, bool xml = false);

}  // namespace pelorin
