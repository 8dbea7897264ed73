// The parser of one text in the mode asked for: the default reading, or XML 1.0's with --xml.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "XMLModeParser.h"
#include "XMLParser.h"

namespace vantrel {

// Hands the document in the text to a sink as XMLParser::parseInto does, read by XMLParser (after
// a leading declaration) or, in XML mode, by XMLModeParser. Names may view the parser's entities,
// so the parser must outlive whatever keeps them (the writer's table, a recorded text).
class TextParser {
public:
    // `textElements`: in the XML mode, what textAfterLayout() gave for the text before.
    TextParser(std::string_view text, bool xml, std::vector<std::uint64_t> textElements = {})
        : input(text), defaultMode(text), xmlMode(text, std::move(textElements)), xmlModeChosen(xml) {}

    template <ParserSink Sink>
    void parseInto(Sink& sink) {
        if (xmlModeChosen) {
            xmlMode.parseInto(sink);
        } else {
            defaultMode.skipDeclaration();
            defaultMode.parseInto(sink);
        }
    }

    // After parseInto, in the XML mode: the elements whose whitespace the events lack (see
    // XMLModeParser::parseInto). When there are any, the text is to be parsed again by a parser
    // given them, into a sink that starts afresh; else the events were complete.
    const std::vector<std::uint64_t>& textAfterLayout() const { return xmlMode.textAfterLayout(); }

    // Called as XMLParser::passed is, in the default mode; the XML mode does not call it.
    void whenPassed(std::function<void(std::size_t)> passed) { defaultMode.passed = std::move(passed); }

    // The offset of the next byte the parser reads; in the default mode, kept only outside
    // parseInto (where every view it hands over points into the text).
    std::size_t offset() const { return xmlModeChosen ? xmlMode.offset() : defaultMode.position; }
    // The text that offsets are into: the input, or the XML mode's UTF-8 form of it once parseInto
    // has found it in another encoding.
    std::string_view text() const { return xmlModeChosen ? xmlMode.parsedText() : input; }

private:
    std::string_view input;
    XMLParser defaultMode;
    XMLModeParser xmlMode;
    bool xmlModeChosen;
};

}  // namespace vantrel
