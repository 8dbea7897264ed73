// Receives the parser's events and writes their tokens as they come, so that no tree is built.
#pragma once

#include "AbxWriter.h"

#include <cstdint>
#include <string_view>

namespace vantrel {

// Writes the tokens of a document as XMLParser::parseInto reads it. The mark of an open element
// is its name's index in the writer's table, which its END_TAG repeats.
class AbxStreamWriter {
public:
    explicit AbxStreamWriter(AbxWriter& destination) : writer(destination) {}

    std::uint32_t startElement(std::string_view name) { return writer.writeStartTag(name); }
    void attribute(std::string_view name, std::string_view value) { writer.writeAttribute(name, value); }
    void endElement(std::string_view name, std::uint32_t index) { writer.writeEndTag(name, index); }
    // Trimmed runs are never empty and never all whitespace.
    void text(std::string_view run) { writer.writeText(run); }
    // The section's bytes are character data, kept exactly; the format has no CDATA token.
    void cdata(std::string_view content) {
        if (!content.empty()) writer.writeText(content);
    }
    void comment(std::string_view) {}

private:
    AbxWriter& writer;
};

}  // namespace vantrel
