#pragma once

#include "AbxReader.h"
#include "ElementTree.h"

namespace pelorin {

// The root of a decoded tree is always its first element.
inline constexpr RecordIndex ROOT = 0;

// Checks the magic and reads tokens up to END_DOCUMENT, returning the tree, which holds at least
// the root. With multiRoot, every top-level element becomes a child of an element named "root".
// The reader's interned table moves into the tree.
ElementTree decodeDocument(AbxReader& reader, bool multiRoot);

}  // namespace pelorin
