// Writes the tokens of an Android Binary XML stream in fixed blocks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "AbxFormat.h"
#include "ByteBuffer.h"
#include "NameHash.h"
#include "putBytes.h"
#include "EncodedStream.h"
#include "InternedStrings.h"

namespace vantrel {

// Owns the stream's interned-string table, which holds views of the names it was given, so the
// text they view must outlive the writer. The bytes go out in blocks of BLOCK_SIZE: to a
// destination as each fills, or kept until release().
// No index of 0xFFFF or more is ever written: once the table is full, further new names are
// written as definitions at every occurrence and not added.
class AbxWriter {
public:
    using Destination = std::function<void(std::string_view)>;
    // Large enough for the longest token: a string of 65535 bytes with its count.
    static constexpr std::size_t BLOCK_SIZE = std::size_t{1} << 18;

    // Keeps every block until release().
    AbxWriter();
    // Hands each full block to `destination`, and the last one at endDocument(); the block's
    // memory is written again afterwards.
    explicit AbxWriter(Destination destination);

    // The stream's frame, for the tokens written in between: the magic and START_DOCUMENT;
    // END_DOCUMENT, after which a destination has been given every byte. endDocument throws the
    // limit error instead if a string was too long on the way (see writeString).
    void startDocument();
    void endDocument();

    // The tokens of one element, piece by piece: START_TAG, each ATTRIBUTE, later END_TAG.
    // Returns the name's table index, or NOT_IN_TABLE when the full table could not take it.
    std::uint32_t writeStartTag(std::string_view name);
    // The name that the next start tag is expected to have: the one that came after the same tag
    // (the start tag of the same name, or its end tag) the last time; nullopt when there is none.
    std::optional<std::string_view> startTagGuess() const {
        const std::size_t at = startTagPlace();
        if (!trustsStartTagGuesses() || at >= startTagGuesses.size() || startTagGuesses[at].index == NOT_IN_TABLE)
            return std::nullopt;
        return internedStrings[startTagGuesses[at].index];
    }
    // START_TAG with the name that startTagGuess() gave; returns its index.
    std::uint32_t writeGuessedStartTag() {
        noteStartTagGuess(true);
        return writeStartTagToken(startTagGuesses[startTagPlace()].index);
    }
    // Inline, as the most frequent token: when the name's index is guessed right, one
    // reservation and five stores. The indexed form returns the name's table index, or
    // NOT_IN_TABLE.
    void writeAttribute(std::string_view name, std::string_view value) { writeIndexedAttribute(name, value); }
    std::uint32_t writeIndexedAttribute(std::string_view name, std::string_view value) {
        Guess& guess = guessAt(attributeGuesses, lastElement, ATTRIBUTE_PLACES, attributePlace);
        if (!holds(guess, name)) return writeAttributeFromTable(guess, name, value);
        writeAttributeToken(guess.index, value);
        return guess.index;
    }
    // The name that the next attribute of the current start tag is expected to have: the one it
    // had in the last start tag of the same name; nullopt when there is none.
    std::optional<std::string_view> attributeGuess() {
        const std::size_t at = guessPlace();
        if (at >= attributeGuesses.size() || attributeGuesses[at].index == NOT_IN_TABLE) return std::nullopt;
        guessedIndex = attributeGuesses[at].index;
        return internedStrings[guessedIndex];
    }
    // ATTRIBUTE with the name that attributeGuess() gave last, whose index guessedAttributeIndex() tells.
    void writeGuessedAttribute(std::string_view value) { writeAttributeToken(guessedIndex, value); }
    std::uint32_t guessedAttributeIndex() const { return guessedIndex; }
    // ATTRIBUTE of the given type: the name interned, then `payload` in that type's encoding: the
    // string's bytes for STRING, and for INTERNED_STRING (then interned like a name); the raw bytes
    // for HEX_BYTES and BASE64_BYTES (written with their 16-bit count); the 4 or 8 big-endian bytes
    // of INT, HEX_INT, FLOAT, LONG, HEX_LONG, DOUBLE; nothing for NULL_VALUE, TRUE_VALUE, FALSE_VALUE.
    void writeAttribute(std::string_view name, abx::DataType type, std::string_view payload);
    // The same with the name's table index when the caller knows it (an index this writer returned
    // for the name), else NOT_IN_TABLE; returns the name's index, or NOT_IN_TABLE.
    std::uint32_t writeAttribute(std::string_view name, std::uint32_t nameIndex, abx::DataType type, std::string_view payload);
    // END_TAG with the index that writeStartTag returned for the name.
    void writeEndTag(std::string_view name, std::uint32_t index) {
        if (index == NOT_IN_TABLE)
            writeEndTagDefined(name);
        else
            writeIndexed(END_TAG_TOKEN, index);
        lastTag = {index, true};
    }
    // A TEXT token with the bytes exactly as given.
    void writeText(std::string_view bytes);

    // A table index, or the new-string marker and the string; the table grows as needed.
    // Returns the string's index, or NOT_IN_TABLE.
    std::uint32_t writeInternedString(std::string_view bytes);
    static constexpr std::uint32_t NOT_IN_TABLE = UINT32_MAX;

    // A 16-bit big-endian byte count, then the bytes. A string whose count does not fit is not
    // written; the writer notes it, and endDocument raises abx::ParseError, a fault of the text
    // being converted (the stream written so far is of no use then).
    void writeString(std::string_view bytes);

    void writeByte(std::uint8_t byte) {
        room(1);
        *next++ = static_cast<char>(byte);
    }
    void writeShort(std::uint16_t value);

    // Hands the kept blocks over (with the one being written); later writes go to new blocks.
    EncodedStream release();

    abx::InternedStrings internedStrings;

private:
    // A table index that a name is expected to have.
    struct Guess {
        std::uint32_t index = NOT_IN_TABLE;
    };
    // Whether the guess is an index whose entry equals `name`.
    bool holds(Guess guess, std::string_view name) const {
        return guess.index != NOT_IN_TABLE && abx::sameBytes(internedStrings[guess.index], name);
    }
    static constexpr std::uint8_t START_TAG_TOKEN = abx::tokenByte(abx::TokenKind::START_TAG, abx::DataType::INTERNED_STRING);
    static constexpr std::uint8_t END_TAG_TOKEN = abx::tokenByte(abx::TokenKind::END_TAG, abx::DataType::INTERNED_STRING);
    static constexpr std::uint8_t ATTRIBUTE_TOKEN = abx::tokenByte(abx::TokenKind::ATTRIBUTE, abx::DataType::STRING);
    // Where the guess for a name is kept: per table index of the tag before (a start tag's name,
    // see startTagPlace), or of the element that holds it, and per place (an attribute's name).
    // Kept apart so that a document of many names and few attributes touches little memory.
    Guess& guessAt(std::vector<Guess>& guesses, std::uint32_t element, std::size_t places, std::size_t place) {
        if (element == NOT_IN_TABLE || place >= places) return unguessed = Guess();
        const std::size_t at = element * places + place;
        if (at >= guesses.size()) guesses.resize(std::max(at + 1, guesses.size() * 2));
        return guesses[at];
    }
    static constexpr std::size_t ATTRIBUTE_PLACES = 8;  // guessed; later attributes go to the table
    // Where the guess for the next start tag is kept: per table index of the last tag's name, apart
    // for a start tag (the next is its first child) and an end tag (the next is its next sibling's).
    std::size_t startTagPlace() const {
        return lastTag.index == NOT_IN_TABLE ? SIZE_MAX : std::size_t{lastTag.index} * 2 + (lastTag.ended ? 1 : 0);
    }
    // Where the guess for the next attribute is kept; past the end of attributeGuesses when it has none.
    std::size_t guessPlace() const {
        if (lastElement == NOT_IN_TABLE || attributePlace >= ATTRIBUTE_PLACES) return SIZE_MAX;
        return lastElement * ATTRIBUTE_PLACES + attributePlace;
    }

    // ATTRIBUTE of type STRING whose name was not guessed: looked up or defined, and the next
    // guess; returns the name's index, or NOT_IN_TABLE.
    std::uint32_t writeAttributeFromTable(Guess& guess, std::string_view name, std::string_view value);
    // The new-string marker and the string, added to the table unless it is full; returns its
    // index or NOT_IN_TABLE. `probe` is where the table's find() left it.
    std::uint32_t defineString(std::string_view bytes, const abx::InternedStrings::Probe& probe);
    // START_TAG with the name's index, which becomes the current element.
    std::uint32_t writeStartTagToken(std::uint32_t index) {
        writeIndexed(START_TAG_TOKEN, index);
        lastElement = index;
        lastTag = {index, false};
        attributePlace = 0;
        return index;
    }
    // END_TAG with the name defined again.
    void writeEndTagDefined(std::string_view name);
    // A token byte and a table index.
    void writeIndexed(std::uint8_t token, std::uint32_t index) {
        room(3);
        char* out = next;
        out[0] = static_cast<char>(token);
        out[1] = static_cast<char>(index >> 8);
        out[2] = static_cast<char>(index & 0xFF);
        next = out + 3;
    }
    // ATTRIBUTE of type STRING with the name's index and the value.
    void writeAttributeToken(std::uint32_t nameIndex, std::string_view value) {
        ++attributePlace;
        if (value.size() > abx::MAX_STRING_LENGTH) {
            writeByte(ATTRIBUTE_TOKEN);
            writeShort(static_cast<std::uint16_t>(nameIndex));
            writeString(value);  // notes the string too long
            return;
        }
        room(5 + value.size());
        char* out = next;
        out[0] = static_cast<char>(ATTRIBUTE_TOKEN);
        out[1] = static_cast<char>(nameIndex >> 8);
        out[2] = static_cast<char>(nameIndex & 0xFF);
        out[3] = static_cast<char>(value.size() >> 8);
        out[4] = static_cast<char>(value.size() & 0xFF);
        next = abx::putBytes(out + 5, value);
    }

    // Makes room for count more bytes at next.
    void room(std::size_t count) {
        if (static_cast<std::size_t>(limit - next) < count) nextBlock();
    }
    void nextBlock();

    Destination destination;  // empty when the blocks are kept
    EncodedStream kept;       // the full blocks, when kept
    abx::ByteBuffer block;    // the block being written, up to next
    char* next = nullptr;
    char* limit = nullptr;
    std::vector<Guess> startTagGuesses;
    std::vector<Guess> attributeGuesses;
    Guess unguessed;  // the guess of a name that has no place among them
    std::uint32_t lastElement = NOT_IN_TABLE;  // the table index of the last start tag's name
    struct {
        std::uint32_t index = NOT_IN_TABLE;  // the table index of the last tag's name
        bool ended = false;                  // whether it was an end tag
    } lastTag;
    std::size_t attributePlace = 0;            // of the next attribute in the current start tag
    std::uint32_t guessedIndex = NOT_IN_TABLE;  // the index of the name that attributeGuess() gave last
    // How well the start tags' guesses have held of late: one up for each that held, two down for
    // each that failed. Below TRUSTED they are still kept and checked against the name found in
    // the table, but not tried first: where names follow no pattern (a guess right less than two
    // times in three), a guess read first only delays the table's answer.
    static constexpr int MOST_TRUST = 16;
    static constexpr int TRUSTED = 8;
    int startTagTrust = MOST_TRUST;
    bool trustsStartTagGuesses() const { return startTagTrust >= TRUSTED; }
    void noteStartTagGuess(bool held) {
        startTagTrust = held ? std::min(startTagTrust + 1, MOST_TRUST) : std::max(startTagTrust - 2, 0);
    }
    // Whether the guess of a start tag found in the table is read, to see whether it would have
    // held, and replaced by the name found: always while they are trusted, else for one start tag
    // in UNTRUSTED_CHECKS. Where names follow no pattern their guesses' places lie far apart, and
    // each read or write of one would wait on memory.
    static constexpr unsigned UNTRUSTED_CHECKS = 8;
    unsigned untrustedStartTags = 0;
    bool checksStartTagGuess() { return trustsStartTagGuesses() || ++untrustedStartTags % UNTRUSTED_CHECKS == 0; }
    bool stringTooLong = false;
};

}  // namespace vantrel
