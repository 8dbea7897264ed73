// pelorin's XML text: each element's start tag written whole, one tag per line, nothing escaped.
#pragma once

#include <cstddef>
#include <string_view>

#include "CheckedDocument.h"
#include "TextOutput.h"
#include "walkDocument.h"

namespace pelorin {

// Receives the elements of walkDocument and writes them as indented XML text: the root at the
// start of its line, each level below it 2 spaces further in.
class ElementWriter {
public:
    ElementWriter(const CheckedDocument& source, TextOutput& destination) : document(source), out(destination) {}

    void start(const ElementStart& element);
    void end(std::string_view name, std::size_t depth);

private:
    const CheckedDocument& document;
    TextOutput& out;
};

}  // namespace pelorin
