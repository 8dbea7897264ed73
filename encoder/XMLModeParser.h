// Reads XML text as a conforming non-validating XML 1.0 parser does (vantrel's XML mode), without
// recursion, handing it to the same receiver of events as XMLParser.
#pragma once

#include "ByteScan.h"
#include "DocumentType.h"
#include "InputEncoding.h"
#include "NameHash.h"
#include "ParserSink.h"
#include "TextPosition.h"
#include "XMLCharacters.h"

#include <algorithm>
#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace vantrel {

class XMLModeParser {
public:
    // `textElements`: the elements (by their place among the start tags, from 0, in document
    // order) whose whitespace is text from their start tag on, as textAfterLayout() gave them.
    explicit XMLModeParser(std::string_view input, std::vector<std::uint64_t> textElements = {})
        : document(input), text(input), doctype(input), knownText(std::move(textElements)) {}

    // Reads the whole document and hands it to `sink` as XMLParser::parseInto does, with every
    // reference decoded, entities expanded, values normalised and attribute defaults added. Views
    // point into the text, into the entities' replacement texts (which live as long as the parser)
    // or, for decoded values and text, into a buffer that the next event reuses. Throws
    // abx::ParseError, naming the line and column, for a document that is not well formed and for
    // what the parser does not read: an encoding other than UTF-8, UTF-16, ISO-8859-1 and
    // US-ASCII, an external entity. Offsets are into parsedText().
    //
    // Whitespace between an element's children is dropped as layout as it comes; an element that
    // turns out to have other text after such whitespace is noted in textAfterLayout(), and its
    // events lack that whitespace then. A second parser given those elements hands over every run
    // in its place.
    template <ParserSink Sink>
    void parseInto(Sink& sink);

    // After parseInto: the elements whose whitespace was dropped as layout but is text, in
    // ascending order; empty when the events were complete.
    const std::vector<std::uint64_t>& textAfterLayout() const { return laterText; }

    // The offset in the document of the next byte to read (of the outermost entity reference
    // while an entity's text is read).
    std::size_t offset() const { return sources.empty() ? position : sources.front().position; }
    // The document as it is read: the input, or its UTF-8 form when it is in another encoding.
    std::string_view parsedText() const { return document; }

private:
    enum class XMLSpace : std::uint8_t { INHERITED, DEFAULT, PRESERVE };
    // An element whose end tag is still ahead, with the sink's mark for it and what its text is.
    struct OpenXMLElement : OpenElement {
        XMLSpace space = XMLSpace::INHERITED;  // its xml:space attribute; once open, the one in force
        bool keepsAll = false;  // within xml:space="preserve", or text other than whitespace known
        bool hasChild = false;
        bool droppedLayout = false;  // whitespace between its children was dropped
        std::uint64_t ordinal = 0;   // its place among the start tags
    };

    // Bytes at which the scan of character data stops: markup, references, "]]>", CR (a line
    // end to normalise) and bytes to check (controls, non-ASCII).
    static constexpr std::array<bool, 256> TEXT_STOPS = [] {
        std::array<bool, 256> table{};
        for (int c = 0; c < 0x20; ++c) table[c] = c != '\t' && c != '\n';
        for (int c = 0x80; c < 0x100; ++c) table[c] = true;
        for (unsigned char c : {'<', '&', ']'}) table[c] = true;
        return table;
    }();
    static bool stopsText(char c) { return TEXT_STOPS[static_cast<unsigned char>(c)]; }

    // The bytes of names as abx::ASCII_NAME_BYTES tells them, NOT_ASCII for the others, and
    // XML_SPACE for whitespace.
    static constexpr std::uint8_t NOT_ASCII = 4;
    static constexpr std::uint8_t XML_SPACE = 8;
    static constexpr std::array<std::uint8_t, 256> NAME_BYTES = [] {
        std::array<std::uint8_t, 256> table{};
        for (int c = 0; c < 0x80; ++c) table[c] = abx::ASCII_NAME_BYTES[c];
        for (int c = 0x80; c < 0x100; ++c) table[c] = NOT_ASCII;
        for (unsigned char c : {' ', '\t', '\n', '\r'}) table[c] = XML_SPACE;
        return table;
    }();
    static bool isSpaceByte(char c) { return (NAME_BYTES[static_cast<unsigned char>(c)] & XML_SPACE) != 0; }

    // An entity whose replacement text is being read in content, with where to go on after it.
    struct Source {
        std::string_view text;
        std::size_t position;
        const EntityDeclaration* entity;
        std::size_t openElements;  // elements open when it began; it must end with as many
    };

    [[noreturn]] void fail(const std::string& message) const { failAt(offset(), message); }
    [[noreturn]] void failAt(std::size_t at, const std::string& message) const {
        throw parseErrorAt(document, at, message, true);
    }

    bool startsWith(std::string_view s) const { return text.substr(position).starts_with(s); }
    char peek() const { return position < text.size() ? text[position] : '\0'; }
    bool skipSpace() {
        const std::size_t start = position;
        while (position < text.size() && isSpaceByte(text[position])) ++position;
        return position > start;
    }
    // Checks the non-ASCII or control byte at the position; returns its character's length.
    std::size_t checkedCharacter() const;
    // Fails unless all of `bytes`, a view of the current text, are characters XML allows.
    void checkText(std::string_view bytes) const;

    // ASCII names here, inline; a name with any other byte is left to readOtherName.
    std::string_view readName(const char* malformed) {
        const auto kind = [](char c) { return NAME_BYTES[static_cast<unsigned char>(c)]; };
        const char* const begin = text.data() + position;
        const char* const end = text.data() + text.size();
        if (begin < end && (kind(*begin) & 1) != 0) {
            const char* p = begin + 1;
            while (p < end && (kind(*p) & 2) != 0) ++p;
            if (p == end || (kind(*p) & NOT_ASCII) == 0) {
                const std::string_view name(begin, static_cast<std::size_t>(p - begin));
                position += name.size();
                return name;
            }
        }
        return readOtherName(malformed);
    }
    std::string_view readOtherName(const char* malformed);
    // The length of `guess` when the text at the position spells it and `isNext` holds for the
    // byte after it; NOT_SPELLED otherwise, or without a guess.
    static constexpr std::size_t NOT_SPELLED = std::string_view::npos;
    template <typename IsNext>
    std::size_t spelledAt(std::optional<std::string_view> guess, IsNext isNext) const {
        if (!guess) return NOT_SPELLED;
        const std::size_t length = guess->size();
        if (text.size() - position <= length || !isNext(text[position + length]) ||
            !abx::sameBytes(text.data() + position, guess->data(), length))
            return NOT_SPELLED;
        return length;
    }
    void readProlog();
    void readDeclaration();
    // The content of the comment at the position.
    std::string_view readComment();
    void readProcessingInstruction();
    void readEpilog();
    // The bytes of a CDATA section, line ends normalised.
    std::string_view readCData();
    // The value of the attribute at the position, normalised: inline, mostly an ASCII value that
    // reads as it stands (see abx::scan::valueStop); any other is left to readOtherValue.
    std::string_view readAttributeValue(bool cdata) {
        const char quote = peek();
        if (cdata && (quote == '"' || quote == '\'')) {
            const char* const begin = text.data() + position + 1;
            const char* const end = text.data() + text.size();
            const char* const stop = abx::scan::valueStop(begin, end, quote);
            if (stop != end && *stop == quote) {
                position = static_cast<std::size_t>(stop + 1 - text.data());
                return {begin, static_cast<std::size_t>(stop - begin)};
            }
        }
        return readOtherValue(cdata);
    }
    std::string_view readOtherValue(bool cdata);
    // The offset of the first byte from `start` at which the value there no longer reads as it
    // stands (characters XML allows and no reference, '<', tab or line end): its closing quote
    // when all of it does; the end of the text when there is no quote.
    std::size_t plainValueEnd(std::size_t start, char quote) const;
    // After '&' in content: adds a character reference to the run, or enters an entity.
    void readReference(std::size_t openElements);
    // Reads character data up to the next markup or the end of the current text, into the run:
    // inline, mostly the line end and indentation between two tags; any other in readOtherCharacterData.
    void readCharacterData() {
        if (sources.empty() && plainRun.empty() && decodedRun.empty()) {
            const char* p = text.data() + position;
            const char* const last = text.data() + text.size();
            if (p != last && *p == '\n') ++p;
            for (; last - p >= 8; p += 8) {  // the spaces, a word at a time
                if (const abx::scan::Word other = abx::scan::load(p) ^ (abx::scan::ONES * ' '); other != 0) {
                    p += std::countr_zero(other) / 8;
                    break;
                }
            }
            while (p != last && (*p == ' ' || *p == '\n' || *p == '\t')) ++p;
            const char* const begin = text.data() + position;
            if (p != last && *p == '<' && p != begin) {
                plainRun = {begin, static_cast<std::size_t>(p - begin)};
                runBlank = true;
                position = static_cast<std::size_t>(p - text.data());
                return;
            }
        }
        readOtherCharacterData();
    }
    void readOtherCharacterData();
    void leaveEntity(std::size_t openElements);
    // Throws for a second attribute of the name in the tag being read, whose bit was set or which
    // comes after the first few.
    void checkUniqueAmongOthers(std::string_view name);
    // Whether the tag being read has an attribute of the name.
    bool seen(std::string_view name) const;
    [[noreturn]] void failDuplicate(std::string_view name) const;
    std::size_t endOf(std::string_view bytes) const { return static_cast<std::size_t>(bytes.data() + bytes.size() - text.data()); }
    // With a sink that IndexesAttributes: the start tag being read, and for each index the last
    // start tag that had an attribute of that name; names without an index are kept by name.
    // The first tag's stamp wraps to 0, and so does one every 2^32 tags: the stamps begin again.
    std::uint32_t tagStamp = UINT32_MAX;
    struct Free {
        void operator()(std::uint32_t* stamps) const { std::free(stamps); }
    };
    std::unique_ptr<std::uint32_t[], Free> indexStamps;  // ATTRIBUTE_INDEX_LIMIT of them
    void nextTagStamp() {
        if (++tagStamp == 0) [[unlikely]] clearStamps();
    }
    void clearStamps();
    // Notes the name, a view of the text, and its index in the tag; throws, at the name's end,
    // when the tag had it.
    void stampIndex(std::uint32_t index, std::string_view name) {
        if (index == NO_ATTRIBUTE_INDEX) [[unlikely]] {
            position = endOf(name);
            checkUniqueAmongOthers(name);
            return;
        }
        if (indexStamps[index] == tagStamp) [[unlikely]] {
            position = endOf(name);
            failDuplicate(name);
        }
        indexStamps[index] = tagStamp;
    }
    template <typename Sink>
    bool seenIn(Sink& sink, std::string_view name) const {
        if constexpr (IndexesAttributes<Sink>) {
            const std::uint32_t index = sink.attributeIndex(name);
            if (index != NO_ATTRIBUTE_INDEX) return indexStamps[index] == tagStamp;
        }
        return seen(name);
    }
    // Throws, at the end of the name, a view of the text, when the tag being read has an attribute of it.
    template <typename Sink>
    void checkUnique(Sink& sink, std::string_view name) {
        if (!seenIn(sink, name)) return;
        position = endOf(name);
        failDuplicate(name);
    }

    // `Declarations`: whether the DOCTYPE declares attributes, whose types and defaults the tag
    // then looks up; a document without is read by the copy that never looks.
    template <bool Declarations, typename Sink>
    OpenXMLElement readStartTag(Sink& sink, bool& closed);
    template <typename Sink>
    OpenXMLElement readStartTag(Sink& sink, bool& closed) {
        return doctype.declaresAttributes() ? readStartTag<true>(sink, closed) : readStartTag<false>(sink, closed);
    }
    static void noteSpace(OpenXMLElement& element, std::string_view name, std::string_view value) {
        if (name.size() == std::string_view("xml:space").size()) [[unlikely]]
            noteSpaceAttribute(element, name, value);
    }
    static void noteSpaceAttribute(OpenXMLElement& element, std::string_view name, std::string_view value);
    // Settles what the element's xml:space is, from its own attribute or from its parent.
    static void settleSpace(OpenXMLElement& element, const OpenXMLElement* parent) {
        if (element.space == XMLSpace::INHERITED) element.space = parent != nullptr ? parent->space : XMLSpace::DEFAULT;
        element.keepsAll = element.keepsAll || element.space == XMLSpace::PRESERVE;
    }
    // Adds a piece of character data to the run being read; `lasting`: a view of the document.
    void addToRun(std::string_view piece, bool lasting) {
        if (piece.empty()) return;
        runBlank = false;  // no longer only the indentation that readCharacterData found
        if (plainRun.empty() && decodedRun.empty() && lasting) {
            plainRun = piece;  // a view of the document, until a second piece comes
            return;
        }
        if (!plainRun.empty()) {
            decodedRun.assign(plainRun);
            plainRun = {};
        }
        decodedRun.append(piece);
    }
    // Ends the run at a start tag (`atEnd` false) or at the end tag of the element that holds it:
    // inline, no run or layout; any other run in flushTextRun.
    template <typename Sink>
    void flushRun(Sink& sink, OpenXMLElement& element, bool atEnd) {
        if (plainRun.empty() && decodedRun.empty()) {
            if (!atEnd) element.hasChild = true;
            return;
        }
        if (runBlank && !element.keepsAll && (!atEnd || element.hasChild)) {
            if (!atEnd) element.droppedLayout = element.hasChild = true;  // layout unless other text follows
            plainRun = {};
            runBlank = false;
            return;
        }
        flushTextRun(sink, element, atEnd);
    }
    template <typename Sink>
    void flushTextRun(Sink& sink, OpenXMLElement& element, bool atEnd);

    // Reads the document from `utf8`, what the input's bytes are in UTF-8, from the same offset.
    void adopt(std::string utf8) {
        converted = std::move(utf8);
        document = text = converted;
        doctype = DocumentType(document);
    }

    std::string converted;  // the document in UTF-8, when its bytes are in another encoding
    std::string_view document;
    std::string_view text;  // the document, or the replacement text of the entity being read
    InputEncoding encoding = InputEncoding::UTF8;  // of the input's bytes
    bool marked = false;                           // they begin with a byte-order mark
    std::size_t position = 0;
    std::vector<Source> sources;  // entities being read in content, the innermost last
    DocumentType doctype;
    std::string decodedRun;       // the run being read, when it needs decoding
    std::string_view plainRun;    // or the run, when it stands whole and unchanged in the document
    std::vector<std::uint64_t> knownText;  // the elements whose whitespace is text, ascending
    std::size_t nextKnown = 0;             // the first of knownText not reached yet
    std::uint64_t startTags = 0;           // read so far
    std::vector<std::uint64_t> laterText;  // see textAfterLayout()
    bool runBlank = false;        // the run is known to be whitespace only
    std::string value;            // the decoded value of the attribute being read
    std::string section;          // a CDATA section whose line ends were normalised
    // The names of the attributes of the tag being read; past a few, in a hash set too.
    static constexpr std::size_t FEW = 16;  // beyond this many, names are looked up in the hash set
    std::array<std::string_view, FEW> attributeNames;
    std::size_t attributeCount = 0;  // of attributeNames, until the hash set takes them
    // One bit of 64 for each of attributeNames, picked by its length and its first and last bytes,
    // which mostly tell the names of one tag apart: a name whose bit is clear is new.
    std::uint64_t attributeBits = 0;
    static std::uint64_t bitOf(std::string_view name) {  // of a name, never empty
        const std::size_t key = name.size() + static_cast<unsigned char>(name.back()) + 2 * std::size_t{static_cast<unsigned char>(name.front())};
        return std::uint64_t{1} << (key % 64);
    }
    void addName(std::string_view name, std::uint64_t bit) {
        attributeNames[attributeCount++] = name;
        attributeBits |= bit;
    }
    std::unordered_set<std::string_view> manyAttributeNames;
};

template <bool Declarations, typename Sink>
XMLModeParser::OpenXMLElement XMLModeParser::readStartTag(Sink& sink, bool& closed) {
    const std::size_t tagAt = position;
    ++position;
    // A guessed name is one this parser has read before: spelled here and followed by a byte
    // that no name holds, it is the name readName would find.
    std::size_t guessed = NOT_SPELLED;
    if constexpr (GuessesNames<Sink>)
        guessed = spelledAt(sink.elementGuess(), [](char next) { return next == '>' || next == '/' || abx::isXmlSpace(next); });
    const std::string_view name = guessed == NOT_SPELLED ? readName("Malformed element name") : text.substr(position, guessed);
    OpenXMLElement element{{name, 0}};
    if (guessed == NOT_SPELLED) {
        element.mark = sink.startElement(name);
    } else if constexpr (GuessesNames<Sink>) {
        position += guessed;
        element.mark = sink.guessedElement(name);
    }
    element.ordinal = startTags++;
    if constexpr (IndexesAttributes<Sink>) nextTagStamp();
    if (nextKnown < knownText.size() && knownText[nextKnown] == element.ordinal) {
        element.keepsAll = true;
        ++nextKnown;
    }
    const DeclaredAttributes* const declared = Declarations ? doctype.attributesOf(name) : nullptr;
    if (attributeCount != 0) {  // the names kept of the tag before; with the hash set once it took them
        attributeCount = 0;
        attributeBits = 0;
        if (!manyAttributeNames.empty()) manyAttributeNames.clear();
    }
    // The text does not change within a start tag: the cursor stays in a local, and the position
    // follows it before each step that may fail or that reads it (a value that views the text
    // needs none).
    const char* const base = text.data();
    const char* const last = base + text.size();
    const char* at = base + position;
    const auto skipSpaces = [last](const char* p) {
        while (p != last && isSpaceByte(*p)) ++p;
        return p;
    };
    for (;;) {
        const char* const spaceStart = at;
        if (at != last && *at == ' ') ++at;  // mostly one space
        if (at != last && static_cast<unsigned char>(*at) <= ' ' && isSpaceByte(*at)) at = skipSpaces(at);
        const char c = at != last ? *at : '\0';
        if (c == '>' || c == '/') {
            position = static_cast<std::size_t>(at - base);
            ++position;
            if (c == '/' && peek() != '>') fail("Expected '>' after '/' in a tag");
            if (c == '/') ++position;
            closed = c == '/';
            break;
        }
        if (at == last) failAt(sources.empty() ? tagAt : offset(), "Unclosed start tag");
        if (at == spaceStart) {
            position = static_cast<std::size_t>(at - base);
            fail("Missing whitespace before an attribute");
        }
        // A guessed name is one this parser has read before: spelled here and followed by '=' or
        // whitespace, it is the name readName would find.
        std::string_view attributeName;
        bool guessedAttribute = false;
        if constexpr (GuessesNames<Sink>) {
            if (const std::optional<std::string_view> guess = sink.attributeGuess()) {
                const std::size_t length = guess->size();
                if (static_cast<std::size_t>(last - at) > length && (at[length] == '=' || abx::isXmlSpace(at[length])) &&
                    abx::sameBytes(at, guess->data(), length)) {
                    attributeName = {at, length};
                    guessedAttribute = true;
                    at += length;
                }
            }
        }
        if (!guessedAttribute) {
            position = static_cast<std::size_t>(at - base);
            attributeName = readName("Malformed attribute name");
            at = base + position;
        }
        // With a sink that indexes the names, a repeated name is told by its index once the
        // attribute is written, or before a step that may fail on the way.
        if constexpr (!IndexesAttributes<Sink>) {
            const std::uint64_t bit = bitOf(attributeName);
            // Mostly a name whose bit is still clear, among the first few.
            if ((attributeBits & bit) == 0 && attributeCount + 1 < FEW) {
                addName(attributeName, bit);
            } else {
                position = static_cast<std::size_t>(at - base);
                checkUniqueAmongOthers(attributeName);
            }
        }
        if (at == last || *at != '=') {
            if constexpr (IndexesAttributes<Sink>) checkUnique(sink, attributeName);
            at = skipSpaces(at);
            if (at == last || *at != '=') {
                position = static_cast<std::size_t>(at - base);
                fail("Expected '=' after the attribute name");
            }
        }
        ++at;
        const AttributeDeclaration* declaration = nullptr;
        if constexpr (Declarations)
            if (declared != nullptr) declaration = declared->find(attributeName);
        const bool cdata = declaration == nullptr || declaration->cdata;
        // Mostly the quote right after '=' and a value that reads as it stands.
        std::string_view attributeValue;
        const char* stop = last;
        if (at != last && cdata) {
            if (*at == '"')
                stop = abx::scan::valueStopAt<'"'>(at + 1, last);
            else if (*at == '\'')
                stop = abx::scan::valueStopAt<'\''>(at + 1, last);
        }
        if (stop != last && *stop == *at) {
            attributeValue = {at + 1, static_cast<std::size_t>(stop - at - 1)};
            at = stop + 1;
        } else {
            if constexpr (IndexesAttributes<Sink>) checkUnique(sink, attributeName);
            const bool quoted = at != last && (*at == '"' || *at == '\'');
            position = static_cast<std::size_t>(skipSpaces(at) - base);
            attributeValue = quoted ? readOtherValue(cdata) : readAttributeValue(cdata);
            at = base + position;
        }
        noteSpace(element, attributeName, attributeValue);
        if constexpr (IndexesAttributes<Sink>)
            stampIndex(guessedAttribute ? sink.indexedGuessedAttribute(attributeValue) : sink.indexedAttribute(attributeName, attributeValue),
                       attributeName);
        else if (!guessedAttribute)
            sink.attribute(attributeName, attributeValue);
        else if constexpr (GuessesNames<Sink>)
            sink.guessedAttribute(attributeValue);
    }
    // Declared defaults of the attributes the tag leaves out; what they add counts as expansion.
    if (declared != nullptr)
        for (const std::size_t index : declared->withDefault) {
            const AttributeDeclaration& d = declared->inOrder[index];
            if (seenIn(sink, d.name)) continue;
            doctype.expand(d.name.size() + d.value.size(), sources.empty() ? tagAt : offset());
            noteSpace(element, d.name, d.value);
            sink.attribute(d.name, d.value);
        }
    return element;
}

template <typename Sink>
void XMLModeParser::flushTextRun(Sink& sink, OpenXMLElement& element, bool atEnd) {
    const std::string_view run = plainRun.empty() ? std::string_view(decodedRun) : plainRun;
    if (!run.empty()) {
        const bool blank = runBlank || std::all_of(run.begin(), run.end(), abx::isXmlSpace);
        if (!blank && !element.keepsAll) {
            element.keepsAll = true;
            // The whitespace dropped between its children is text after all.
            if (element.droppedLayout) laterText.push_back(element.ordinal);
        }
        if (element.keepsAll || (atEnd && !element.hasChild))
            sink.text(run);
        else if (!atEnd)
            element.droppedLayout = true;  // layout unless the element turns out to have other text
    }
    if (!atEnd) element.hasChild = true;
    plainRun = {};
    decodedRun.clear();
    runBlank = false;
}

template <ParserSink Sink>
void XMLModeParser::parseInto(Sink& sink) {
    readProlog();
    bool closed = false;
    // The elements whose end tag is still ahead, the innermost last.
    std::vector<OpenXMLElement> open{readStartTag(sink, closed)};
    if (closed) {
        sink.endElement(open.back().name, open.back().mark);
        readEpilog();
        return;
    }
    settleSpace(open.back(), nullptr);
    for (;;) {
        if (position == text.size()) {
            if (sources.empty()) fail("Unclosed element '" + std::string(open.back().name) + "'");
            leaveEntity(open.size());
            continue;
        }
        if (text[position] != '<') {
            if (text[position] == '&')
                readReference(open.size());
            else
                readCharacterData();
            continue;
        }
        // Markup is told apart by the byte after '<'.
        const char kind = position + 1 < text.size() ? text[position + 1] : '\0';
        if (kind == '/') {
            const std::size_t tagAt = position;
            position += 2;
            // Mostly the open element's name and '>' at once.
            const std::size_t spelled = spelledAt(open.back().name, [](char next) { return next == '>' || abx::isXmlSpace(next); });
            const std::string_view name = spelled == NOT_SPELLED ? readName("Malformed element name") : open.back().name;
            if (spelled != NOT_SPELLED) position += spelled;
            if (peek() != '>') skipSpace();
            if (peek() != '>') fail("Expected '>' to close the end tag");
            if (spelled == NOT_SPELLED && name != open.back().name)
                failAt(sources.empty() ? tagAt : offset(),
                       "Mismatched closing tag: '" + std::string(name) + "' closes '" + std::string(open.back().name) + "'");
            if (!sources.empty() && open.size() == sources.back().openElements)
                fail("End tag in entity '" + sources.back().entity->name + "' closes an element opened outside it");
            ++position;
            flushRun(sink, open.back(), true);
            sink.endElement(open.back().name, open.back().mark);
            open.pop_back();
            if (open.empty()) {
                readEpilog();
                // Noted as their text was found: an element's after those it holds.
                std::sort(laterText.begin(), laterText.end());
                return;
            }
        } else if (kind == '!') {
            // Comments and CDATA sections stand within the run of text around them.
            if (startsWith("<!--")) {
                sink.comment(readComment());
            } else if (startsWith("<![CDATA[")) {
                const std::string_view content = readCData();
                addToRun(content, sources.empty() && content.data() != section.data());
            } else {
                fail("Markup declaration inside an element");
            }
        } else if (kind == '?') {
            readProcessingInstruction();
        } else {
            flushRun(sink, open.back(), false);
            OpenXMLElement element = readStartTag(sink, closed);
            settleSpace(element, &open.back());
            if (closed)
                sink.endElement(element.name, element.mark);
            else
                open.push_back(element);
        }
    }
}

}  // namespace vantrel
