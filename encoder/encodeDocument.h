// vantrel's conversion: XML text to an Android Binary XML stream.
#pragma once

#include <string_view>

#include "AbxWriter.h"

namespace vantrel {

// The whole stream for the document in `text`: the magic, START_DOCUMENT, the tokens of the
// document element (a leading "<?xml ... ?>" and comments before the element passed over, nothing
// after it read) and END_DOCUMENT. Throws abx::ParseError for malformed text and, when the
// text is well formed, for a name, value or text longer than the format allows.
EncodedStream encodeDocument(std::string_view text);

// The same conversion, keeping what the stream `typesFrom` (the one the text was converted from)
// holds and the text does not show: each attribute's type and payload, interned values, the place
// of text and of the tokens the text drops (see writeWithTypes). Throws abx::DecodeError ("Original
// stream: ...") for an original that is not a valid stream, and abx::ParseError as above; the
// text's errors come first.
EncodedStream encodeDocument(std::string_view text, std::string_view typesFrom);
// The same, always through the matching of elements: what encodeDocument gives when the text is
// not the original's unedited conversion (see encodeInStep, which gives the same bytes sooner).
EncodedStream encodeMatched(std::string_view text, std::string_view typesFrom);

}  // namespace vantrel
