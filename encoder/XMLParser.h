// Reads XML text held whole in memory, without recursion, handing it piece by piece to a receiver
// of the parser's events.
#pragma once

#include "ByteScan.h"
#include "TextPosition.h"
#include "XMLByteClasses.h"
#include "abxErrors.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace vantrel {

using abx::isSpace;

// Holds the text being read and the offset of the next byte; the offset only moves forward
// and never passes the end of the text.
class XMLParser {
public:
    explicit XMLParser(std::string_view input) : text(input) {}

    // Moves past a leading "<?xml ... ?>" (anything starting with those five bytes at offset 0).
    // Without a closing "?>" the position is left at 0 and the parser sees the declaration.
    void skipDeclaration();

    // Reads the document element at the position, passing over comments and whitespace before it,
    // and hands it to `sink` in document order. Throws abx::ParseError on malformed input, on an
    // element still open at the end of the input and on a second element after the first; anything
    // else after it is passed over. The sink provides
    //   mark = startElement(name), attribute(name, value), endElement(name, mark),
    //   text(run), cdata(content), comment(content)
    // where mark is a std::uint32_t of the sink's choosing that the parser keeps with the open
    // element and hands back when it ends (its one stack of open elements is the parser's), text
    // runs come trimmed and never empty, and every startElement is matched by one endElement
    // unless an error is raised. All views point into `text`. Nothing more is read once an error
    // has been raised. On return the position stands just after the element.
    template <typename Sink>
    void parseInto(Sink& sink);

    // Advances over bytes 0x20 and 0x09 to 0x0D.
    void skipWhitespace() {
        // Mostly none or a single space: looked at before a scan a word at a time.
        if (position == text.size() || !isSpace(text[position])) return;
        if (++position == text.size() || !isSpace(text[position])) return;
        position = offsetOf(abx::scan::skipSpaces(text.data() + position, text.data() + text.size()));
    }

    // The view without its leading and trailing whitespace bytes.
    static std::string_view trim(std::string_view bytes) {
        if (bytes.empty() || (!isSpace(bytes.front()) && !isSpace(bytes.back()))) return bytes;  // mostly so
        return trimEnds(bytes);
    }

    std::string_view text;
    std::size_t position = 0;

private:
    static constexpr std::size_t NOT_FOUND = std::string_view::npos;

    // An element whose end tag is still ahead, with the sink's mark for it.
    struct OpenElement {
        std::string_view name;
        std::uint32_t mark;
    };

    // The message stays as it is; the error carries the position as members.
    [[noreturn]] void fail(const char* message) const { throw parseErrorAt(text, position, message, false); }

    bool startsWith(std::string_view delimiter) const {
        return text.size() - position >= delimiter.size() &&
               std::memcmp(text.data() + position, delimiter.data(), delimiter.size()) == 0;
    }

    // The byte at the position, or 0 at the end of the text (0 matches nothing the parser looks for).
    char peek() const { return position < text.size() ? text[position] : '\0'; }

    std::size_t offsetOf(const char* at) const { return static_cast<std::size_t>(at - text.data()); }

    // The first `c` at or after `from`, or NOT_FOUND: through memchr, for runs that may be long.
    std::size_t find(char c, std::size_t from) const {
        if (from >= text.size()) return NOT_FOUND;
        const void* found = std::memchr(text.data() + from, c, text.size() - from);
        return found == nullptr ? NOT_FOUND : offsetOf(static_cast<const char*>(found));
    }
    // The same for a byte that mostly stands a few bytes on (a quote, an '='), scanned inline.
    std::size_t findNear(char c, std::size_t from) const {
        const char* end = text.data() + text.size();
        const char* found = abx::scan::find(text.data() + std::min(from, text.size()), end, c);
        return found == end ? NOT_FOUND : offsetOf(found);
    }

    static std::string_view trimEnds(std::string_view bytes);

    // The bytes between an opening delimiter at the position and the first `close` after it.
    std::string_view readDelimited(std::size_t openLength, std::string_view close, const char* unclosedMessage);

    // Throws when another element follows the document element; comments, CDATA sections, text
    // and other markup after it are passed over. Leaves the position where it was.
    void refuseSecondRoot();

    // Reads a start tag from its '<' up to and including its '>', handing its name and attributes
    // to the sink. Returns the element; `closed` tells whether the tag ended with "/>".
    template <typename Sink>
    OpenElement readStartTag(Sink& sink, bool& closed);
};

template <typename Sink>
XMLParser::OpenElement XMLParser::readStartTag(Sink& sink, bool& closed) {
    ++position;
    skipWhitespace();
    if (peek() == '/') fail("Unexpected closing tag");

    const std::size_t nameStart = position;
    position = offsetOf(abx::scan::nameEnd(text.data() + position, text.data() + text.size()));
    const std::string_view name = text.substr(nameStart, position - nameStart);
    const OpenElement element{name, sink.startElement(name)};
    skipWhitespace();

    char c = '\0';
    for (;;) {
        c = peek();
        if (position == text.size() || c == '/' || c == '>') break;
        // The name is whatever precedes the next '=', even one beyond this tag.
        const std::size_t equals = findNear('=', position);
        if (equals == NOT_FOUND) fail("Invalid attribute format");
        const std::string_view attributeName = trim(text.substr(position, equals - position));
        position = equals + 1;
        skipWhitespace();
        const char quote = peek();
        if (quote != '"' && quote != '\'') fail("Attribute value must be quoted");
        ++position;
        const std::size_t valueEnd = findNear(quote, position);
        if (valueEnd == NOT_FOUND) fail("Unclosed attribute value");
        sink.attribute(attributeName, text.substr(position, valueEnd - position));
        position = valueEnd + 1;
        skipWhitespace();
    }

    char last = c;
    if (c == '/') {  // no whitespace may stand between '/' and '>'
        ++position;
        last = peek();
    }
    if (last != '>') fail("Expected '>' to close tag");
    ++position;
    closed = c == '/';
    return element;
}

template <typename Sink>
void XMLParser::parseInto(Sink& sink) {
    // Comments before the document element are passed over; a CDATA section there has no element to hold it.
    for (;;) {
        skipWhitespace();
        if (startsWith("<!--")) {
            readDelimited(4, "-->", "Unclosed comment");
            continue;
        }
        if (startsWith("<![CDATA[")) fail("Unexpected CDATA section before the root element");
        if (peek() != '<') fail("Expected opening tag");
        break;
    }

    bool closed = false;
    const OpenElement root = readStartTag(sink, closed);
    if (closed) {
        sink.endElement(root.name, root.mark);
        refuseSecondRoot();
        return;
    }

    // The elements whose end tag is still ahead, the innermost last.
    std::vector<OpenElement> open{root};
    for (;;) {
        // A document cut off anywhere inside its element is refused, not taken for a whole one.
        skipWhitespace();
        if (position == text.size()) fail("Unclosed element");
        if (startsWith("</")) {
            position += 2;
            skipWhitespace();
            const std::size_t close = findNear('>', position);
            if (close == NOT_FOUND) fail("Unclosed element");
            if (trim(text.substr(position, close - position)) != open.back().name) fail("Mismatched closing tag");
            position = close + 1;
            sink.endElement(open.back().name, open.back().mark);
            open.pop_back();
            if (open.empty()) {
                refuseSecondRoot();
                return;
            }
        } else if (peek() == '<') {
            if (startsWith("<!--")) {
                sink.comment(readDelimited(4, "-->", "Unclosed comment"));
            } else if (startsWith("<![CDATA[")) {
                sink.cdata(readDelimited(9, "]]>", "Unclosed CDATA section"));
            } else {
                const OpenElement element = readStartTag(sink, closed);
                if (closed)
                    sink.endElement(element.name, element.mark);
                else
                    open.push_back(element);
            }
        } else {
            const std::size_t next = find('<', position);
            const std::size_t end = next == NOT_FOUND ? text.size() : next;
            const std::string_view run = trim(text.substr(position, end - position));
            position = end;
            if (!run.empty()) sink.text(run);
        }
    }
}

}  // namespace vantrel
