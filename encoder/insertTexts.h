// TEXT tokens put into a written stream at the places where their runs turned out to belong.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "EncodedStream.h"

namespace vantrel {

// A run of text and the offset in the stream, between two tokens, where its TEXT token goes.
struct PlacedText {
    std::uint64_t place;
    std::string bytes;  // at most abx::MAX_STRING_LENGTH
};

// The stream with a TEXT token for each run at its place; runs of one place keep their order.
EncodedStream insertTexts(const EncodedStream& stream, std::vector<PlacedText> texts);

}  // namespace vantrel
