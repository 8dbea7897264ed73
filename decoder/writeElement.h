// pelorin's XML text: each element's start tag written as its tokens are read, one tag per line,
// nothing escaped (escaped in the XML mode).
#pragma once

#include <cstddef>
#include <functional>

#include "CheckedDocument.h"
#include "TextOutput.h"

namespace pelorin {

// Told where in the stream the bytes before that offset are no longer needed.
using ReleaseBefore = std::function<void(std::size_t offset)>;

// Writes the checked document as indented XML text: the root at the start of its line, each
// level below it 2 spaces further in. With `xml`, values and text are escaped instead (see
// escapeXml.h) and values always stand in double quotes. `releaseBefore`, when given, is called
// every few MiB of the stream with the offset of the START_TAG being written.
void writeElements(CheckedDocument& document, TextOutput& out, bool xml, const ReleaseBefore& releaseBefore);

}  // namespace pelorin
