// A one-line text form of what the parser reads, so that tests can state whole documents as strings.
#pragma once

#include "XMLModeParser.h"
#include "XMLParser.h"

#include <string>
#include <string_view>

namespace vantreltest {

// Runs the parser over its document and writes its events as text. Element: "name" then
// ["attr"="value" ...] when it has attributes, then {child child ...} when it has content.
// Text: T"...", CDATA: C"...", comment: #"...". Bytes outside 0x20-0x7E, '"' and '\' are escaped
// (\n, \t, \r, \\, \", \xHH). The parser's errors pass through.
std::string parsedText(vantrel::XMLParser& parser);
// The same for the XML mode's reading of `input`, with every run of text in its place.
std::string parsedXmlModeText(std::string_view input);

}  // namespace vantreltest
