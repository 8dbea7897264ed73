// pelorin's conversion: an Android Binary XML stream to indented XML text.
#pragma once

#include <functional>

#include "AbxReader.h"
#include "TextOutput.h"
#include "abxOptions.h"

namespace pelorin {

// Decodes the whole stream that `reader` reads (see decodeDocument) and only then, once it has
// decoded without error, calls openOutput for the destination of the text and writes the document
// there as indented XML text (see writeElement). A stream that fails to decode throws before the
// output is opened, so an output that replaces the input cannot lose it to a bad stream.
// openOutput, and the destination it returns, may throw.
// With options.xml the text is well-formed XML 1.0 (see escapeXml.h), checked before the output is
// opened.
void decodeToText(AbxReader& reader, const abx::ToXmlOptions& options,
                  const std::function<TextOutput::Destination()>& openOutput);

}  // namespace pelorin
