#pragma once

#include <memory>

#include "AbxReader.h"
#include "XMLElement.h"

namespace pelorin {

// Checks the magic and reads tokens up to END_DOCUMENT, returning the root element (never null).
// With multiRoot, every top-level element becomes a child of a synthetic element named "root".
std::shared_ptr<XMLElement> decodeDocument(AbxReader& reader, bool multiRoot);

}  // namespace pelorin
