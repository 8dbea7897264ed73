#include "XMLParser.h"

#include "ByteClasses.h"

#include <iterator>
#include <stdexcept>
#include <utility>

namespace vantrel {

namespace {

constexpr std::size_t NOT_FOUND = std::string_view::npos;

[[noreturn]] void fail(const char* message) { throw std::runtime_error(message); }

bool startsWith(const XMLParser& parser, std::string_view delimiter) {
    return parser.text.substr(parser.position).starts_with(delimiter);
}

// The byte at the position, or 0 at the end of the text (0 matches nothing the parser looks for).
char peek(const XMLParser& parser) {
    return parser.position < parser.text.size() ? parser.text[parser.position] : '\0';
}

// The bytes between an opening delimiter at the position and the first `close` after it.
std::string_view readDelimited(XMLParser& parser, std::size_t openLength, std::string_view close,
                               const char* unclosedMessage) {
    parser.position += openLength;
    const std::size_t end = parser.text.find(close, parser.position);
    if (end == NOT_FOUND) fail(unclosedMessage);
    const std::string_view content = parser.text.substr(parser.position, end - parser.position);
    parser.position = end + close.size();
    return content;
}

// Reads a start tag from its '<' up to and including its '>'. `closed` tells whether it was "/>".
// `scratch` collects the attributes so that the element's own vector is allocated once, at its size.
XMLNode readStartTag(XMLParser& parser, std::vector<XMLAttribute>& scratch, bool& closed) {
    const std::string_view text = parser.text;
    ++parser.position;
    parser.skipWhitespace();
    if (peek(parser) == '/') fail("Unexpected closing tag");

    const std::size_t nameStart = parser.position;
    while (parser.position < text.size() && !isNameEnd(text[parser.position])) ++parser.position;
    XMLNode element(XMLNodeKind::Element, text.substr(nameStart, parser.position - nameStart), {});
    parser.skipWhitespace();

    scratch.clear();
    char c = '\0';
    for (;;) {
        c = peek(parser);
        if (parser.position == text.size() || c == '/' || c == '>') break;
        // The name is whatever precedes the next '=', even one beyond this tag.
        const std::size_t equals = text.find('=', parser.position);
        if (equals == NOT_FOUND) fail("Invalid attribute format");
        const std::string_view name = XMLParser::trim(text.substr(parser.position, equals - parser.position));
        parser.position = equals + 1;
        parser.skipWhitespace();
        const char quote = peek(parser);
        if (quote != '"' && quote != '\'') fail("Attribute value must be quoted");
        ++parser.position;
        const std::size_t valueEnd = text.find(quote, parser.position);
        if (valueEnd == NOT_FOUND) fail("Unclosed attribute value");
        scratch.push_back({name, text.substr(parser.position, valueEnd - parser.position)});
        parser.position = valueEnd + 1;
        parser.skipWhitespace();
    }

    char last = c;
    if (c == '/') {  // no whitespace may stand between '/' and '>'
        ++parser.position;
        last = peek(parser);
    }
    if (last != '>') fail("Expected '>' to close tag");
    ++parser.position;
    closed = c == '/';
    if (!scratch.empty()) element.attributes.assign(scratch.begin(), scratch.end());
    return element;
}

}  // namespace

void XMLParser::skipDeclaration() {
    if (!text.starts_with("<?xml")) return;
    const std::size_t end = text.find("?>", 5);
    if (end != NOT_FOUND) position = end + 2;
}

void XMLParser::skipWhitespace() {
    while (position < text.size() && isSpace(text[position])) ++position;
}

std::string_view XMLParser::trim(std::string_view bytes) {
    std::size_t begin = 0;
    std::size_t end = bytes.size();
    while (begin < end && isSpace(bytes[begin])) ++begin;
    while (end > begin && isSpace(bytes[end - 1])) --end;
    return bytes.substr(begin, end - begin);
}

XMLNode XMLParser::parseNode() {
    // Comments before the document element are passed over; a CDATA section there has no element to hold it.
    for (;;) {
        skipWhitespace();
        if (startsWith(*this, "<!--")) {
            readDelimited(*this, 4, "-->", "Unclosed comment");
            continue;
        }
        if (startsWith(*this, "<![CDATA[")) fail("Unexpected CDATA section before the root element");
        if (peek(*this) != '<') fail("Expected opening tag");
        break;
    }

    std::vector<XMLAttribute> scratch;
    bool closed = false;
    XMLNode root = readStartTag(*this, scratch, closed);
    if (closed || position == text.size()) return root;

    // Elements whose end tag is still ahead, the innermost last. The finished children of all of
    // them wait in `pending`, those of the innermost at the back; each element takes its own
    // children in one exact-size move when it ends.
    struct OpenElement {
        XMLNode node;
        std::size_t firstChild;
    };
    std::vector<OpenElement> open;
    std::vector<XMLNode> pending;
    open.push_back({std::move(root), 0});

    const auto finishInnermost = [&open, &pending]() {
        OpenElement& top = open.back();
        XMLNode node = std::move(top.node);
        const auto first = pending.begin() + static_cast<std::ptrdiff_t>(top.firstChild);
        node.children.assign(std::make_move_iterator(first), std::make_move_iterator(pending.end()));
        pending.erase(first, pending.end());
        open.pop_back();
        return node;
    };

    // Invariant: `open` is not empty and the position is inside the content of open.back().
    for (;;) {
        skipWhitespace();
        if (startsWith(*this, "</")) {
            position += 2;
            skipWhitespace();
            const std::size_t close = text.find('>', position);
            const std::size_t nameEnd = close == NOT_FOUND ? text.size() : close;
            if (trim(text.substr(position, nameEnd - position)) != open.back().node.name)
                fail("Mismatched closing tag");
            position = close == NOT_FOUND ? text.size() : close + 1;
            XMLNode done = finishInnermost();
            if (open.empty()) return done;
            pending.push_back(std::move(done));
        } else if (peek(*this) == '<') {
            if (startsWith(*this, "<!--")) {
                pending.emplace_back(XMLNodeKind::Comment, std::string_view{},
                                     readDelimited(*this, 4, "-->", "Unclosed comment"));
            } else if (startsWith(*this, "<![CDATA[")) {
                pending.emplace_back(XMLNodeKind::CData, std::string_view{},
                                     readDelimited(*this, 9, "]]>", "Unclosed CDATA section"));
            } else {
                XMLNode element = readStartTag(*this, scratch, closed);
                if (!closed && position < text.size()) {
                    open.push_back({std::move(element), pending.size()});
                    continue;
                }
                pending.push_back(std::move(element));
            }
        } else {
            const std::size_t next = text.find('<', position);
            const std::size_t end = next == NOT_FOUND ? text.size() : next;
            const std::string_view run = trim(text.substr(position, end - position));
            position = end;
            if (!run.empty()) pending.emplace_back(XMLNodeKind::Text, std::string_view{}, run);
        }

        if (position == text.size()) {
            // Elements still open at the end of the input end there, innermost first.
            for (;;) {
                XMLNode done = finishInnermost();
                if (open.empty()) return done;
                pending.push_back(std::move(done));
            }
        }
    }
}

}  // namespace vantrel
