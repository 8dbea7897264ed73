// Finds, for each element of a text, the element of the original stream that it stands for.
#pragma once

#include <cstdint>
#include <vector>

#include "OriginalStream.h"
#include "RecordedText.h"

namespace vantrel {

// What an element of the text was matched with.
struct ElementMatch {
    std::uint32_t original = OriginalStream::NONE;  // NONE for an element the original does not have
    // Same name, same attribute names in the same order with values that render as the text's,
    // and the same text: then attribute i of the text is attribute i of the original.
    bool unchanged = false;
};

// Matches the elements of `text` (index 0, the document, with the original's 0) with those of
// `original`, one level at a time, like a diff of each matched pair's children: siblings that are
// unchanged anchor the alignment (first those at both ends, then those unique on both sides, in
// order), and the elements between two anchors pair by the most attribute values in common (then
// by the most values that still read back in the original's types), then in order where they
// share an attribute name (or one of them has none), each looking among the next few original
// siblings of its name only, so that the work per sibling is bounded. Children of an element
// without a match have none either.
std::vector<ElementMatch> matchElements(const RecordedText& text, const OriginalStream& original);

}  // namespace vantrel
