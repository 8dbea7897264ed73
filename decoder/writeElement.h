// pelorin's XML text: each element's start tag written whole, one tag per line, nothing escaped
// (escaped in the XML mode).
#pragma once

#include <cstddef>
#include <string_view>

#include "CheckedDocument.h"
#include "TextOutput.h"
#include "walkDocument.h"

namespace pelorin {

// Receives the elements of walkDocument and writes them as indented XML text: the root at the
// start of its line, each level below it 2 spaces further in. With `xml`, values and text are
// escaped instead (see escapeXml.h) and values always stand in double quotes.
class ElementWriter {
public:
    ElementWriter(const CheckedDocument& source, TextOutput& destination, bool xml)
        : document(source), out(destination), xmlMode(xml) {}

    void start(const ElementStart& element);
    void end(std::string_view name, std::size_t depth);

private:
    const CheckedDocument& document;
    TextOutput& out;
    bool xmlMode;
};

}  // namespace pelorin
