// vantrel's conversion: XML text to an Android Binary XML stream.
#pragma once

#include <string_view>

#include "AbxWriter.h"
#include "EncodedStream.h"

namespace vantrel {

// The stream for the document in `text`: the magic, START_DOCUMENT, the tokens of the document
// element (a leading "<?xml ... ?>" and comments before the element passed over, nothing after it
// read) and END_DOCUMENT, handed to `destination` in blocks as they fill. Throws abx::ParseError
// for malformed text and, when the text is well formed, for a name, value or text longer than the
// format allows; blocks may have been handed over by then, and the caller drops them.
void encodeDocument(std::string_view text, const AbxWriter::Destination& destination);

// The whole stream, kept in blocks: nothing leaves before the text has converted without error.
EncodedStream encodeDocument(std::string_view text);

}  // namespace vantrel
