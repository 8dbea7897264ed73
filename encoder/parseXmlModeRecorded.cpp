// The XML mode's reading into a recorded text (--types-from on an edited text), compiled in a unit
// of its own for the same reason as parseXmlModeStream.cpp: beside encodeDocument's default-mode
// reading it takes inlining that reading's speed depends on.
#include "RecordedText.h"
#include "XMLModeParser.h"

namespace vantrel {

template void XMLModeParser::parseInto<RecordedText>(RecordedText&);

}  // namespace vantrel
