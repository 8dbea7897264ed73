// A one-line text form of an XMLNode tree, so that tests can state whole trees as strings.
#pragma once

#include "XMLNode.h"

#include <string>

namespace vantreltest {

// Element: "name" then ["attr"="value" ...] when it has attributes, then {child child ...} when it
// has children. Text: T"...", CDATA: C"...", comment: #"...". Bytes outside 0x20-0x7E, '"' and
// '\' are escaped (\n, \t, \r, \\, \", \xHH). Walks the tree without recursion.
std::string treeText(const vantrel::XMLNode& root);

}  // namespace vantreltest
