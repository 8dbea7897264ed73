// pelorin's XML text: each element's start tag written as its tokens are read, one tag per line,
// nothing escaped (escaped in the XML mode).
#pragma once

#include "CheckedDocument.h"
#include "TextOutput.h"

namespace pelorin {

// Writes the checked document as indented XML text: the root at the start of its line, each
// level below it 2 spaces further in. With `xml`, values and text are escaped instead (see
// escapeXml.h) and values always stand in double quotes.
void writeElements(CheckedDocument& document, TextOutput& out, bool xml);

}  // namespace pelorin
