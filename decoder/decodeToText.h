// pelorin's conversion: an Android Binary XML stream to indented XML text.
#pragma once

#include <cstdio>
#include <functional>

#include "AbxReader.h"

namespace pelorin {

// Decodes the whole stream that `reader` reads (see decodeDocument) and only then, once it has
// decoded without error, calls openOutput for the stream to write to and writes the document
// there as indented XML text (see writeElement). A stream that fails to decode throws before the
// output is opened, so an output that replaces the input cannot lose it to a bad stream.
// openOutput may throw; the caller closes what it returned. Returns false when a write failed.
bool decodeToText(AbxReader& reader, bool multiRoot, const std::function<std::FILE*()>& openOutput);

}  // namespace pelorin
