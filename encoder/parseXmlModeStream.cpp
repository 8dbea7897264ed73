// The XML mode's reading into the stream's writer, compiled in a unit of its own: beside it the
// default mode's reading loses inlining that its speed depends on.
#include "AbxStreamWriter.h"
#include "XMLModeParser.h"

namespace vantrel {

template void XMLModeParser::parseInto<AbxStreamWriter>(AbxStreamWriter&);

}  // namespace vantrel
