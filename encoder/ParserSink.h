// What the two XML parsers hand their events to: the receiver's shape, and the open element they keep.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vantrel {

// A receiver of XMLParser::parseInto and XMLModeParser::parseInto (see XMLParser::parseInto for
// the order of the events):
//   mark = startElement(name), attribute(name, value), endElement(name, mark),
//   text(run), cdata(content), comment(content)
template <typename Sink>
concept ParserSink = requires(Sink& sink, std::string_view bytes, std::uint32_t mark) {
    { sink.startElement(bytes) } -> std::convertible_to<std::uint32_t>;
    sink.attribute(bytes, bytes);
    sink.endElement(bytes, mark);
    sink.text(bytes);
    sink.cdata(bytes);
    sink.comment(bytes);
};

// A receiver of the parser's events that also tells the names it expects next (AbxStreamWriter):
// the parser compares the text with such a name before it scans for the name's end, and hands a
// name that matched to the guessed* event instead. A guess is the name, or nullopt, and
// is a name of the same kind that this parser has handed over before (so an element's holds no
// byte that ends a name, an attribute's no whitespace, '=', quote, '<' or '>').
//   elementGuess(), mark = guessedElement(name): a start tag's name;
//   attributeGuess(), guessedAttribute(value): the name of the next attribute of the start tag;
//   expectSlot(name), expectEntry(name): after a start tag for which there was no guess, what
//       look like the names of start tags ahead (see TagNamesAhead), so that their lookups can start.
template <typename Sink>
concept GuessesNames = requires(Sink& sink, std::string_view bytes) {
    { sink.elementGuess() } -> std::same_as<std::optional<std::string_view>>;
    { sink.guessedElement(bytes) } -> std::same_as<std::uint32_t>;
    { sink.attributeGuess() } -> std::same_as<std::optional<std::string_view>>;
    sink.guessedAttribute(bytes);
    sink.expectSlot(bytes);
    sink.expectEntry(bytes);
};

// A receiver that tells the table index of each attribute's name (AbxStreamWriter), by which
// XMLModeParser tells a repeated name in a start tag: indexedAttribute and indexedGuessedAttribute
// stand for attribute and guessedAttribute and return the index of the name they wrote,
// attributeIndex(name) that of a name written before; each gives NO_ATTRIBUTE_INDEX for a name
// without one, and an index below ATTRIBUTE_INDEX_LIMIT otherwise.
inline constexpr std::uint32_t NO_ATTRIBUTE_INDEX = UINT32_MAX;
inline constexpr std::uint32_t ATTRIBUTE_INDEX_LIMIT = 0x10000;
template <typename Sink>
concept IndexesAttributes = GuessesNames<Sink> && requires(Sink& sink, std::string_view bytes) {
    { sink.indexedAttribute(bytes, bytes) } -> std::same_as<std::uint32_t>;
    { sink.indexedGuessedAttribute(bytes) } -> std::same_as<std::uint32_t>;
    { sink.attributeIndex(bytes) } -> std::same_as<std::uint32_t>;
};

// An element whose end tag is still ahead, with the sink's mark for it.
struct OpenElement {
    std::string_view name;
    std::uint32_t mark;
};

}  // namespace vantrel
