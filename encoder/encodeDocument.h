// vantrel's conversion: XML text to an Android Binary XML stream.
#pragma once

#include <string_view>

#include "AbxWriter.h"
#include "abx/abx.h"

namespace vantrel {

// The whole stream for the document in `text`: the magic, START_DOCUMENT, the tokens of the
// document element (a leading "<?xml ... ?>" and comments before the element passed over, nothing
// after it read) and END_DOCUMENT. Throws abx::ParseError for malformed text and, when the
// text is well formed, for a name, value or text longer than the format allows. With options.xml
// the text is read by XMLModeParser instead.
EncodedStream encodeDocument(std::string_view text, const abx::FromXmlOptions& options = {});

}  // namespace vantrel
