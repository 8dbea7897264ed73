// Receives the parser's events and writes their tokens as they come, so that no tree is built.
#pragma once

#include "AbxWriter.h"
#include "TextParser.h"
#include "viewsInto.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace vantrel {

// Writes the tokens of a document as XMLParser::parseInto reads it. The mark of an open element
// is its name's index in the writer's table, which its END_TAG repeats. The first string too long
// for the format is noted with where it stood, for the error that follows the parse.
class AbxStreamWriter {
public:
    AbxStreamWriter(AbxWriter& destination, const TextParser& textParser) : writer(destination), parser(textParser) {}

    std::uint32_t startElement(std::string_view name) {
        const std::uint32_t index = writer.writeStartTag(name);
        noteLimit(name);
        return index;
    }
    void attribute(std::string_view name, std::string_view value) {
        writer.writeAttribute(name, value);
        noteLimit(name);
        noteLimit(value);
    }
    void endElement(std::string_view name, std::uint32_t index) { writer.writeEndTag(name, index); }

    // The names the writer expects next, which XMLParser compares with the text first; a guessed
    // name is one the table holds, within the format's limit.
    std::optional<std::string_view> elementGuess() const { return writer.startTagGuess(); }
    std::uint32_t guessedElement(std::string_view) { return writer.writeGuessedStartTag(); }
    std::optional<std::string_view> attributeGuess() { return writer.attributeGuess(); }
    // The table brings in a name's slot, or, later, its entry's bytes.
    void expectSlot(std::string_view name) const { writer.internedStrings.prefetchSlot(name); }
    void expectEntry(std::string_view name) const { writer.internedStrings.prefetchEntry(name); }
    void guessedAttribute(std::string_view value) {
        writer.writeGuessedAttribute(value);
        noteLimit(value);
    }
    // The same events, returning the name's table index (NOT_IN_TABLE for one the table could not
    // take); and the index of a name, NOT_IN_TABLE for one the table does not hold.
    std::uint32_t indexedAttribute(std::string_view name, std::string_view value) {
        const std::uint32_t index = writer.writeIndexedAttribute(name, value);
        noteLimit(name);
        noteLimit(value);
        return index;
    }
    std::uint32_t indexedGuessedAttribute(std::string_view value) {
        guessedAttribute(value);
        return writer.guessedAttributeIndex();
    }
    std::uint32_t attributeIndex(std::string_view name) const { return writer.internedStrings.find(name).index; }
    static_assert(AbxWriter::NOT_IN_TABLE == NO_ATTRIBUTE_INDEX && abx::InternedStrings::NOT_FOUND == NO_ATTRIBUTE_INDEX &&
                  abx::MAX_INTERNED_STRINGS <= ATTRIBUTE_INDEX_LIMIT);
    void text(std::string_view run) {
        writer.writeText(run);
        noteLimit(run);
    }
    // The section's bytes are character data, kept exactly; the format has no CDATA token.
    void cdata(std::string_view content) {
        if (!content.empty()) text(content);
    }
    void comment(std::string_view) {}

    // The offset of the first string too long for the format: where it stands in the text, or,
    // for one decoded in the XML mode, where the parser stood then; nullopt when there is none.
    std::optional<std::size_t> tooLongAt() const { return firstTooLong; }

private:
    void noteLimit(std::string_view bytes) {
        if (bytes.size() > abx::MAX_STRING_LENGTH && !firstTooLong) noteTooLong(bytes);
    }
    void noteTooLong(std::string_view bytes) {
        const std::string_view document = parser.text();
        firstTooLong = abx::viewsInto(document, bytes) ? static_cast<std::size_t>(bytes.data() - document.data()) : parser.offset();
    }

    AbxWriter& writer;
    const TextParser& parser;
    std::optional<std::size_t> firstTooLong;
};

// Compiled in parseXmlModeStream.cpp.
extern template void XMLModeParser::parseInto<AbxStreamWriter>(AbxStreamWriter&);

}  // namespace vantrel
