#include "XMLParser.h"

#include <iterator>
#include <utility>

namespace vantrel {

namespace {

// Builds the tree from the parser's events. Elements whose end tag is still ahead wait in
// `open`, the innermost last; the finished children of all of them wait in `pending`, those of
// the innermost at the back, and each element takes its own children in one exact-size move
// when it ends.
class TreeBuilder {
public:
    void startElement(std::string_view name) { open.push_back({XMLNode(XMLNodeKind::Element, name, {}), pending.size()}); }
    void attribute(std::string_view name, std::string_view value) { open.back().node.attributes.push_back({name, value}); }
    void endElement() {
        OpenElement& top = open.back();
        XMLNode node = std::move(top.node);
        const auto first = pending.begin() + static_cast<std::ptrdiff_t>(top.firstChild);
        node.children.assign(std::make_move_iterator(first), std::make_move_iterator(pending.end()));
        pending.erase(first, pending.end());
        open.pop_back();
        if (open.empty())
            document = std::move(node);
        else
            pending.push_back(std::move(node));
    }
    void text(std::string_view run) { pending.emplace_back(XMLNodeKind::Text, std::string_view{}, run); }
    void cdata(std::string_view content) { pending.emplace_back(XMLNodeKind::CData, std::string_view{}, content); }
    void comment(std::string_view content) { pending.emplace_back(XMLNodeKind::Comment, std::string_view{}, content); }

    XMLNode document;

private:
    struct OpenElement {
        XMLNode node;
        std::size_t firstChild;
    };
    std::vector<OpenElement> open;
    std::vector<XMLNode> pending;
};

}  // namespace

std::string_view XMLParser::readDelimited(std::size_t openLength, std::string_view close,
                                          const char* unclosedMessage) {
    position += openLength;
    const std::size_t end = text.find(close, position);
    if (end == NOT_FOUND) fail(unclosedMessage);
    const std::string_view content = text.substr(position, end - position);
    position = end + close.size();
    return content;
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

std::string_view XMLParser::trim(std::string_view bytes) {
    std::size_t begin = 0;
    std::size_t end = bytes.size();
    while (begin < end && isSpace(bytes[begin])) ++begin;
    while (end > begin && isSpace(bytes[end - 1])) --end;
    return bytes.substr(begin, end - begin);
}

XMLNode XMLParser::parseNode() {
    TreeBuilder builder;
    parseInto(builder);
    return std::move(builder.document);
}

}  // namespace vantrel
