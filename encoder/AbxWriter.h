// Writes the tokens of an Android Binary XML stream in fixed blocks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

#include "AbxFormat.h"
#include "ByteBuffer.h"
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
    // Inline, as the most frequent token: when the name's index is guessed right, one
    // reservation and four stores.
    void writeAttribute(std::string_view name, std::string_view value) {
        Guess& guess = guessAt(attributeGuesses, lastElement, ATTRIBUTE_PLACES, attributePlace++);
        const std::uint32_t ending = endingOf(name);
        if (guess.ending == ending && value.size() <= abx::MAX_STRING_LENGTH && internedStrings.holds(guess.index, name)) {
            room(5 + value.size());
            next[0] = static_cast<char>(ATTRIBUTE_TOKEN);
            next[1] = static_cast<char>(guess.index >> 8);
            next[2] = static_cast<char>(guess.index & 0xFF);
            next[3] = static_cast<char>(value.size() >> 8);
            next[4] = static_cast<char>(value.size() & 0xFF);
            if (!value.empty()) std::memcpy(next + 5, value.data(), value.size());  // an empty view may hold a null pointer
            next += 5 + value.size();
            return;
        }
        writeByte(ATTRIBUTE_TOKEN);
        guess = {writeInternedString(name), ending};
        writeString(value);
    }
    // ATTRIBUTE of the given type: the name interned, then `payload` in that type's encoding: the
    // string's bytes for STRING, and for INTERNED_STRING (then interned like a name); the raw bytes
    // for HEX_BYTES and BASE64_BYTES (written with their 16-bit count); the 4 or 8 big-endian bytes
    // of INT, HEX_INT, FLOAT, LONG, HEX_LONG, DOUBLE; nothing for NULL_VALUE, TRUE_VALUE, FALSE_VALUE.
    void writeAttribute(std::string_view name, abx::DataType type, std::string_view payload);
    // END_TAG with the index that writeStartTag returned for the name.
    void writeEndTag(std::string_view name, std::uint32_t index);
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
    // A table index that a name is expected to have, with the name's last four bytes (a shorter
    // name's length), so that most wrong guesses are told without reading the entry.
    struct Guess {
        std::uint32_t index = NOT_IN_TABLE;
        std::uint32_t ending = 0;
    };
    // What a guess keeps of a name.
    static std::uint32_t endingOf(std::string_view name) {
        std::uint32_t ending = static_cast<std::uint32_t>(name.size());  // shorter names: their length
        if (name.size() >= 4) std::memcpy(&ending, name.data() + name.size() - 4, 4);
        return ending;
    }
    static constexpr std::uint8_t ATTRIBUTE_TOKEN = abx::tokenByte(abx::TokenKind::ATTRIBUTE, abx::DataType::STRING);
    // Where the guess for a name is kept: per table index of the element before (a start tag's
    // name), or of the element that holds it, and per place (an attribute's name). Kept apart so
    // that a document of many names and few attributes touches little memory.
    Guess& guessAt(std::vector<Guess>& guesses, std::uint32_t element, std::size_t places, std::size_t place) {
        if (element == NOT_IN_TABLE || place >= places) return unguessed = Guess();
        const std::size_t at = element * places + place;
        if (at >= guesses.size()) guesses.resize(std::max(at + 1, guesses.size() * 2));
        return guesses[at];
    }
    static constexpr std::size_t ATTRIBUTE_PLACES = 8;  // guessed; later attributes go to the table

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
    std::size_t attributePlace = 0;            // of the next attribute in the current start tag
    bool stringTooLong = false;
};

}  // namespace vantrel
