// The conversion with the original stream for a text that is the original's own, in one pass.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "AbxWriter.h"
#include "EncodedStream.h"

namespace vantrel {

// A stream in two runs: the first `copied` bytes of the original as they stand, then `written`.
struct InStepStream {
    std::string_view copied;
    EncodedStream written;
};

// The stream that encodeDocument(text, typesFrom) writes, made in one pass over the text and the
// original side by side, for a text whose every element, attribute name and text is the
// original's, and every value too but for those of elements that are each their parent's only
// child with a changed value (the unedited conversion, or one with a few values changed): nullopt
// as soon as anything else differs or the original is not what the decoder reads, so that the
// general conversion takes over. As long as the writer would write the original's bytes, they
// are taken as they stand; from the first token where it would not, it writes. Throws
// abx::ParseError for malformed text. With `xml`, the text is read in the XML mode, and every
// value must be the original's. With `destination` set, the stream's bytes are handed to it in
// blocks as they are known, and the stream returned holds those not handed yet; the blocks handed
// before a nullopt or an error are to be dropped. `passed` is called as encodeDocument's is.
std::optional<InStepStream> encodeInStep(std::string_view text, std::string_view typesFrom, bool xml = false,
                                         const AbxWriter::Destination& destination = {},
                                         const std::function<void(std::size_t)>& passed = {});

}  // namespace vantrel
