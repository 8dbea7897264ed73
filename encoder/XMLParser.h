// Reads XML text held whole in memory, without recursion, handing it piece by piece to a receiver
// of the parser's events.
#pragma once

#include "ByteScan.h"
#include "NameHash.h"
#include "ParserSink.h"
#include "TagNamesAhead.h"
#include "TextPosition.h"
#include "XMLByteClasses.h"
#include "abxErrors.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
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
    // unless an error is raised; a sink that GuessesNames gets a guessed* event in place of a
    // startElement or attribute whose name it guessed. All views point into `text`. Nothing more
    // is read once an error has been raised. The position is not kept up to date while the
    // events come; on return it stands just after the element.
    template <ParserSink Sink>
    void parseInto(Sink& sink);

    // Advances over bytes 0x20 and 0x09 to 0x0D.
    void skipWhitespace() { position = offsetOf(abx::scan::skipSpacesNear(text.data() + position, end())); }

    // The view without its leading and trailing whitespace bytes.
    static std::string_view trim(std::string_view bytes) {
        if (bytes.empty() || (!isSpace(bytes.front()) && !isSpace(bytes.back()))) return bytes;  // mostly so
        return trimEnds(bytes);
    }

    std::string_view text;
    std::size_t position = 0;
    // When set, called with the offset of the cursor each time it has moved PASSED_STEP bytes on:
    // the parser reads nothing before it again (the views it handed out may still be read).
    std::function<void(std::size_t)> passed;
    static constexpr std::size_t PASSED_STEP = std::size_t{4} << 20;

private:
    static constexpr std::size_t NOT_FOUND = std::string_view::npos;

    // The message stays as it is; the error carries the position as members.
    [[noreturn]] void fail(const char* message) const { throw parseErrorAt(text, position, message, false); }
    [[noreturn]] void failAt(const char* at, const char* message) const {
        throw parseErrorAt(text, offsetOf(at), message, false);
    }

    bool startsWith(std::string_view delimiter) const { return startsWith(text.data() + position, delimiter); }
    bool startsWith(const char* at, std::string_view delimiter) const {
        return static_cast<std::size_t>(end() - at) >= delimiter.size() &&
               std::memcmp(at, delimiter.data(), delimiter.size()) == 0;
    }

    // The byte at the position, or 0 at the end of the text (0 matches nothing the parser looks for).
    char peek() const { return position < text.size() ? text[position] : '\0'; }

    const char* end() const { return text.data() + text.size(); }
    std::size_t offsetOf(const char* at) const { return static_cast<std::size_t>(at - text.data()); }

    // The first `c` at or after `from`, or NOT_FOUND: through memchr, for runs that may be long.
    std::size_t find(char c, std::size_t from) const {
        if (from >= text.size()) return NOT_FOUND;
        const void* found = std::memchr(text.data() + from, c, text.size() - from);
        return found == nullptr ? NOT_FOUND : offsetOf(static_cast<const char*>(found));
    }

    // The length of the guessed name when the text at `at` spells it and `isNext` holds for the
    // byte after it (which must stand before `last`); NOT_FOUND otherwise, or without a guess.
    template <typename IsNext>
    static std::size_t guessedLength(const char* at, const char* last, std::optional<std::string_view> guess, IsNext isNext) {
        if (!guess) return NOT_FOUND;
        const std::size_t length = guess->size();
        if (static_cast<std::size_t>(last - at) <= length || !isNext(at[length]) ||
            !abx::sameBytes(at, guess->data(), length))
            return NOT_FOUND;
        return length;
    }

    static std::string_view trimEnds(std::string_view bytes);

    // The bytes between an opening delimiter at the position and the first `close` after it.
    std::string_view readDelimited(std::size_t openLength, std::string_view close, const char* unclosedMessage);

    // Throws when another element follows the document element; comments, CDATA sections, text
    // and other markup after it are passed over. Leaves the position where it was.
    void refuseSecondRoot();

    // Reads a start tag from its '<' at `at` up to and including its '>', handing its name and
    // attributes to the sink; returns where it ends. `closed` tells whether it ended with "/>".
    template <typename Sink>
    const char* readStartTag(const char* at, Sink& sink, OpenElement& element, bool& closed);

    // Reads an end tag from just after its "</" up to and including its '>'; returns where it ends.
    const char* readEndTag(const char* at, std::string_view name) const;

    TagNamesAhead namesAhead;
};

template <typename Sink>
const char* XMLParser::readStartTag(const char* at, Sink& sink, OpenElement& element, bool& closed) {
    const char* const last = end();
    at = abx::scan::skipSpacesNear(at + 1, last);
    if (at != last && *at == '/') failAt(at, "Unexpected closing tag");

    std::size_t nameLength = NOT_FOUND;
    bool guessed = false;
    if constexpr (GuessesNames<Sink>) {
        const std::optional<std::string_view> guess = sink.elementGuess();
        guessed = guess.has_value();
        nameLength = guessedLength(at, last, guess, abx::isNameEnd);
    }
    if (nameLength == NOT_FOUND) {
        element.name = {at, static_cast<std::size_t>(abx::scan::nameEnd(at, last) - at)};
        if constexpr (GuessesNames<Sink>)
            if (!guessed) namesAhead.pass(at + element.name.size(), last, sink);
        element.mark = sink.startElement(element.name);
    } else if constexpr (GuessesNames<Sink>) {
        element.name = {at, nameLength};
        element.mark = sink.guessedElement(element.name);
    }
    at = abx::scan::skipSpacesNear(at + element.name.size(), last);

    char c = '\0';
    for (; at != last; at = abx::scan::skipSpacesNear(at, last)) {
        c = *at;
        if (c == '/' || c == '>') break;
        std::size_t attributeLength = NOT_FOUND;
        if constexpr (GuessesNames<Sink>)
            attributeLength = guessedLength(at, last, sink.attributeGuess(), [](char next) { return next == '='; });
        std::string_view attributeName;
        const char* equals = nullptr;
        if (attributeLength != NOT_FOUND) {
            attributeName = {at, attributeLength};
            equals = at + attributeLength;
        } else {
            // A name ends at whitespace or '=', and '=' must follow it: a slip such as a quote
            // inside a value is refused here rather than read as a name of several words.
            const char* const nameEnd = abx::scan::attributeNameEnd(at, last);
            equals = abx::scan::skipSpacesNear(nameEnd, last);
            if (nameEnd == at || equals == last || *equals != '=') failAt(at, "Invalid attribute format");
            attributeName = {at, static_cast<std::size_t>(nameEnd - at)};
        }
        at = abx::scan::skipSpacesNear(equals + 1, last);
        if (at == last || (*at != '"' && *at != '\'')) failAt(at, "Attribute value must be quoted");
        const char quote = *at++;
        const char* const valueEnd = abx::scan::find(at, last, quote);
        if (valueEnd == last) failAt(at, "Unclosed attribute value");
        const std::string_view value{at, static_cast<std::size_t>(valueEnd - at)};
        if (attributeLength == NOT_FOUND)
            sink.attribute(attributeName, value);
        else if constexpr (GuessesNames<Sink>)
            sink.guessedAttribute(value);
        at = valueEnd + 1;
        c = '\0';
    }

    char close = c;
    if (c == '/') {  // no whitespace may stand between '/' and '>'
        ++at;
        close = at == last ? '\0' : *at;
    }
    if (close != '>') failAt(at, "Expected '>' to close tag");
    closed = c == '/';
    return at + 1;
}

template <ParserSink Sink>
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

    // The cursor stays in a local between the events; the position follows it where a member reads it.
    const char* const last = end();
    bool closed = false;
    OpenElement root;
    const char* at = readStartTag(text.data() + position, sink, root, closed);
    if (closed) {
        sink.endElement(root.name, root.mark);
        position = offsetOf(at);
        refuseSecondRoot();
        return;
    }

    // The elements whose end tag is still ahead, the innermost last.
    std::vector<OpenElement> open{root};
    std::size_t passedNext = passed ? PASSED_STEP : SIZE_MAX;
    for (;;) {
        // A document cut off anywhere inside its element is refused, not taken for a whole one.
        at = abx::scan::skipSpacesNear(at, last);
        if (at == last) failAt(at, "Unclosed element");
        if (offsetOf(at) >= passedNext) {
            passed(offsetOf(at));
            passedNext = offsetOf(at) + PASSED_STEP;
        }
        if (*at == '<') {
            const char second = last - at >= 2 ? at[1] : '\0';
            if (second == '/') {
                at = readEndTag(at + 2, open.back().name);
                sink.endElement(open.back().name, open.back().mark);
                open.pop_back();
                if (open.empty()) {
                    position = offsetOf(at);
                    refuseSecondRoot();
                    return;
                }
            } else if (second == '!' && startsWith(at, "<!--")) {
                position = offsetOf(at);
                sink.comment(readDelimited(4, "-->", "Unclosed comment"));
                at = text.data() + position;
            } else if (second == '!' && startsWith(at, "<![CDATA[")) {
                position = offsetOf(at);
                sink.cdata(readDelimited(9, "]]>", "Unclosed CDATA section"));
                at = text.data() + position;
            } else {
                OpenElement element;
                at = readStartTag(at, sink, element, closed);
                if (closed)
                    sink.endElement(element.name, element.mark);
                else
                    open.push_back(element);
            }
        } else {
            const std::size_t next = find('<', offsetOf(at));
            const char* const runEnd = next == NOT_FOUND ? last : text.data() + next;
            const std::string_view run = trim({at, static_cast<std::size_t>(runEnd - at)});
            at = runEnd;
            if (!run.empty()) sink.text(run);
        }
    }
}

}  // namespace vantrel
