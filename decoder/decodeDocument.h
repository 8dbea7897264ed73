// pelorin's token decoder: a whole stream into an ElementTree.
#pragma once

#include "AbxReader.h"
#include "ElementTree.h"

namespace pelorin {

// Checks the magic and reads tokens up to END_DOCUMENT, returning the tree, which holds at least
// the root. With multiRoot, every top-level element becomes a child of an element named "root".
// The tree reads its names from the reader's interned table.
ElementTree decodeDocument(AbxReader& reader, bool multiRoot);

}  // namespace pelorin
