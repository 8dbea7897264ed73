// vantrel's conversion: XML text to an Android Binary XML stream.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "AbxWriter.h"
#include "EncodedStream.h"
#include "abxOptions.h"

namespace vantrel {

// The stream for the document in `text`: the magic, START_DOCUMENT, the tokens of the document
// element (a leading "<?xml ... ?>" and comments before the element passed over, nothing after it
// read) and END_DOCUMENT, handed to `destination` in blocks as they fill. Throws abx::ParseError
// for malformed text and, when the text is well formed, for a name, value or text longer than the
// format allows; blocks may have been handed over by then, and the caller drops them. With
// options.xml the text is read by XMLModeParser instead; where whitespace between an element's
// children turns out to be text after it was dropped as layout, the text is converted a second
// time: `restart` is called once the first run has ended, the blocks handed over before are to be
// dropped, and the whole stream is handed over again.
//
// With options.typesFrom (the stream the text was converted from), what that stream holds and the
// text does not show is kept: each attribute's type and payload, interned values, the place of text
// and of the tokens the text drops (see writeWithTypes). While the text is read in step with the
// original (see encodeInStep), blocks are handed over as they are known, when `restart` is set;
// should the text part from it, `restart` is called and the whole stream is handed over again,
// once the text has been compared with the original whole. Throws abx::DecodeError ("Original
// stream: ...") for an original that is not a valid stream or whose root element is named
// otherwise than the text's; the text's errors come first.
//
// `passed`, when set, is called now and then (every few MiB, in the default mode) with an offset
// before which the text is seldom read again (the names the table holds, the matching should the
// text part from the original): the pages there may be released.
void encodeDocument(std::string_view text, const abx::FromXmlOptions& options, const AbxWriter::Destination& destination,
                    const std::function<void()>& restart, const std::function<void(std::size_t)>& passed = {});

// The whole stream, kept in blocks: nothing leaves before the text has converted without error.
EncodedStream encodeDocument(std::string_view text, const abx::FromXmlOptions& options = {});

// The conversion with an original, always through the matching of elements: what encodeDocument
// gives when the text is not the original's unedited conversion (see encodeInStep, which gives the
// same bytes sooner).
EncodedStream encodeMatched(std::string_view text, std::string_view typesFrom, bool xml = false);

}  // namespace vantrel
