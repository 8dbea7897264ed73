// Decoding byte fixtures in memory as the tool does, and reading the decoded elements back.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "AbxFormat.h"
#include "AbxReader.h"
#include "CheckedDocument.h"
#include "decodeToText.h"
#include "renderValue.h"
#include "walkDocument.h"

// The text that pelorin writes for a stream (with --xml for `xml`); decoding errors are thrown.
inline std::string decodeToXml(const std::string& stream, bool multiRoot = false, bool xml = false) {
    pelorin::AbxReader reader(stream);
    std::string text;
    pelorin::decodeToText(reader, abx::ToXmlOptions{multiRoot, xml}, [&text](std::string_view bytes) { text.append(bytes); });
    return text;
}

// The text of a payload that the reader returned for an attribute of this type.
inline std::string renderedValue(abx::DataType type, std::string_view payload) {
    std::string text(pelorin::renderedSize(type, payload), '\0');
    text.resize(static_cast<std::size_t>(pelorin::renderValue(type, payload, text.data()) - text.data()));
    return text;
}

// One element as the decoder hands it to the writer, its values rendered.
struct DecodedElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;  // in the order written
    std::string text;
    bool hasChildren;
    std::size_t depth;
};

// Every element of the stream, in document order; decoding errors are thrown.
inline std::vector<DecodedElement> decodeElements(const std::string& stream, bool multiRoot = false) {
    struct Collect {
        const pelorin::CheckedDocument& document;
        std::vector<DecodedElement> elements;
        void start(const pelorin::ElementStart& element) {
            DecodedElement& added = elements.emplace_back(
                DecodedElement{std::string(element.name), {}, std::string(element.text), element.hasChildren, element.depth});
            for (const pelorin::Attribute& a : element.attributes)
                added.attributes.emplace_back(document.name(a.name), renderedValue(a.type, document.value(a)));
        }
        void end(std::string_view, std::size_t) {}
    };
    pelorin::AbxReader reader(stream);
    pelorin::CheckedDocument document(reader, multiRoot);
    Collect collect{document, {}};
    pelorin::walkDocument(document, collect);
    return std::move(collect.elements);
}

// A reader that is given the stream a few bytes at a time, each time at a new place in memory, as
// the bytes of a pipe arrive into a buffer that grows.
inline pelorin::AbxReader trickledReader(std::string stream) {
    auto held = std::make_shared<std::string>();
    return pelorin::AbxReader({}, [stream = std::move(stream), held](std::size_t total) {
        *held = std::string(stream.substr(0, std::min(stream.size(), total + 3)));
        return std::string_view(*held);
    });
}
