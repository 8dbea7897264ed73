// Writes the tokens of an Android Binary XML stream into memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "AbxFormat.h"

namespace vantrel {

// The bytes of a whole stream, handed over by the writer as they are (a library caller gets this
// very string).
using EncodedStream = std::string;

// Owns the bytes written and the stream's interned-string table. The table holds views of the
// names it was given, so the text they view must outlive the writer.
// No index of 0xFFFF or more is ever written: once the table is full, further new names are
// written as definitions at every occurrence and not added.
class AbxWriter {
public:
    // The stream's frame, for the tokens written in between: the magic and START_DOCUMENT, with
    // room reserved for about `sizeHint` bytes; END_DOCUMENT. endDocument throws the limit error
    // if a string was too long on the way (see writeString).
    void startDocument(std::size_t sizeHint);
    void endDocument();

    // The tokens of one element, piece by piece: START_TAG, each ATTRIBUTE, later END_TAG.
    // Returns the name's table index, or NOT_IN_TABLE when the full table could not take it.
    std::uint32_t writeStartTag(std::string_view name);
    void writeAttribute(std::string_view name, std::string_view value);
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
    // being converted, so that a parse error later in the text is the one reported.
    void writeString(std::string_view bytes);

    void writeByte(std::uint8_t byte) {
        room(1);
        buffer[written++] = static_cast<char>(byte);
    }
    void writeShort(std::uint16_t value);

    // The bytes written so far; the view lasts until the next write.
    std::string_view view() const { return {buffer.data(), written}; }
    // Hands the bytes written over; the writer holds none afterwards.
    EncodedStream release() {
        buffer.resize(written);
        written = 0;
        return std::exchange(buffer, {});
    }

    std::vector<std::string_view> internedStrings;  // entry i has index i

private:
    struct Slot {
        std::uint64_t head = 0;    // the name's key (see abx::keyOf)
        std::uint64_t tail = 0;
        std::uint32_t length = 0;  // the name's length
        std::uint32_t entry = 0;   // index + 1; 0 marks a free slot
    };

    std::size_t findSlot(std::string_view bytes, std::uint64_t head, std::uint64_t tail, std::uint64_t hash) const;
    void growIndex();

    // Makes room for count more bytes after the ones written.
    void room(std::size_t count) {
        if (buffer.size() - written < count) grow(count);
    }
    void grow(std::size_t count);

    std::string buffer;       // the stream so far, up to `written`; room up to its length
    std::size_t written = 0;
    std::vector<Slot> slots;  // open-addressing hash index over internedStrings; size is a power of two
    bool stringTooLong = false;
};

}  // namespace vantrel
