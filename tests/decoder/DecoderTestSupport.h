// Decoding byte fixtures in memory and rendering the result as the tool would.
#pragma once

#include <string>
#include <string_view>

#include "AbxReader.h"
#include "TextOutput.h"
#include "decodeDocument.h"
#include "writeElement.h"

inline std::string renderXml(const pelorin::ElementTree& tree) {
    std::string text;
    pelorin::TextOutput out([&text](std::string_view bytes) { text.append(bytes); });
    pelorin::writeElement(tree, pelorin::ROOT, 0, out);
    out.flush();
    return text;
}

inline std::string decodeToXml(const std::string& stream, bool multiRoot = false) {
    pelorin::AbxReader reader(stream);
    return renderXml(pelorin::decodeDocument(reader, multiRoot));
}
