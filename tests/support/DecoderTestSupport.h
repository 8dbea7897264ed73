// Decoding byte fixtures in memory as the tool does, and reading a decoded tree back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "AbxFormat.h"
#include "AbxReader.h"
#include "ElementTree.h"
#include "decodeToText.h"
#include "renderValue.h"

// The text that pelorin writes for a stream (with --xml for `xml`); decoding errors are thrown.
inline std::string decodeToXml(const std::string& stream, bool multiRoot = false, bool xml = false) {
    pelorin::AbxReader reader(stream);
    std::string text;
    pelorin::decodeToText(reader, abx::ToXmlOptions{multiRoot, xml}, [&text]() -> pelorin::TextOutput::Destination {
        return [&text](std::string_view bytes) { text.append(bytes); };
    });
    return text;
}

// The text of a payload that the reader returned for an attribute of this type.
inline std::string renderedValue(abx::DataType type, std::string_view payload) {
    std::string text(pelorin::renderedSize(type, payload), '\0');
    text.resize(static_cast<std::size_t>(pelorin::renderValue(type, payload, text.data()) - text.data()));
    return text;
}

// The element's attributes, in the order in which they are written.
inline std::vector<pelorin::RecordIndex> attributesOf(const pelorin::ElementTree& tree, pelorin::RecordIndex element) {
    std::vector<pelorin::RecordIndex> found;
    tree.forEachAttribute(tree.element(element), element, [&found](pelorin::RecordIndex a) { found.push_back(a); });
    return found;
}
