// keltis list: an element and everything under it as pelorin writes it, with the attributes' types.
#pragma once

#include <cstdint>
#include <string>

#include "Store.h"

namespace keltis {

// Appends the element's lines to `out`: pelorin's text (one tag per line, each level 2 spaces in,
// attributes in order of first appearance, an element's text joined after its start tag, nothing
// escaped), the element at the start of its line. Each element with attributes is preceded by a
// comment line that gives their types ("<!-- name:STRING flags:INT -->"), or with `inline` each
// attribute is written name:TYPE="value".
void listElement(const Store& store, std::uint32_t element, bool inlineTypes, std::string& out);

}  // namespace keltis
