#include "XMLParser.h"

namespace vantrel {

std::string_view XMLParser::readDelimited(std::size_t openLength, std::string_view close,
                                          const char* unclosedMessage) {
    position += openLength;
    const std::size_t end = text.find(close, position);
    if (end == NOT_FOUND) fail(unclosedMessage);
    const std::string_view content = text.substr(position, end - position);
    position = end + close.size();
    return content;
}

const char* XMLParser::readEndTag(const char* at, std::string_view name) const {
    const char* const last = end();
    at = abx::scan::skipSpacesNear(at, last);
    // Mostly the name itself and the '>' at once.
    const std::size_t length = guessedLength(at, last, name, [](char next) { return next == '>'; });
    if (length != NOT_FOUND) return at + length + 1;
    const char* const close = abx::scan::find(at, last, '>');
    if (close == last) failAt(at, "Unclosed element");
    if (trim({at, static_cast<std::size_t>(close - at)}) != name) failAt(at, "Mismatched closing tag");
    return close + 1;
}

void XMLParser::refuseSecondRoot() {
    const std::size_t end = position;
    // Invariant: nothing before the position opens an element.
    for (std::size_t next; (next = find('<', position)) != NOT_FOUND;) {
        position = next;
        const bool comment = startsWith("<!--");
        if (comment || startsWith("<![CDATA[")) {
            // A comment or section left open runs to the end of the input.
            const std::size_t close = text.find(comment ? "-->" : "]]>", position + (comment ? 4 : 9));
            if (close == NOT_FOUND) break;
            position = close + 3;
            continue;
        }
        ++position;
        skipWhitespace();
        // What would be read as a start tag: not an end tag, "<!...>" or "<?...>", nor a '<' at the end.
        const char c = peek();
        if (position < text.size() && c != '/' && c != '!' && c != '?') fail("Multiple root elements found");
    }
    position = end;
}

void XMLParser::skipDeclaration() {
    if (!text.starts_with("<?xml")) return;
    const std::size_t end = text.find("?>", 5);
    if (end != NOT_FOUND) position = end + 2;
}

std::string_view XMLParser::trimEnds(std::string_view bytes) {
    std::size_t begin = 0;
    std::size_t end = bytes.size();
    while (begin < end && isSpace(bytes[begin])) ++begin;
    while (end > begin && isSpace(bytes[end - 1])) --end;
    return bytes.substr(begin, end - begin);
}

}  // namespace vantrel
