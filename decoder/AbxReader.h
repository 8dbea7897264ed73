// Sequential reader of one binary XML stream held in memory, or read into memory as it is decoded.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "AbxFormat.h"
#include "ByteOrder.h"
#include "InternedStrings.h"
#include "prefetch.h"
#include "readPayload.h"

namespace pelorin {

// Reads the stream's values in order and owns its interned-string table. Every read returns a
// whole value or throws. The reader can go back to a position it has passed and read on from there
// (definitions of the table are then taken from it, not added again).
class AbxReader {
public:
    // More of a stream that is read as it is decoded: given the number of bytes wanted in all, it
    // returns everything read so far, which is that much unless the input has ended first. Its
    // place in memory may change; it may throw.
    using Extend = std::function<std::string_view(std::size_t total)>;

    // Reads bytes that the caller keeps alive for the reader's lifetime, and what `extend` adds
    // after them (the views the reader returns last until its next read; those of the table as long
    // as the reader).
    explicit AbxReader(std::string_view bytes, Extend extend = {});

    // Where the next read starts, and how many strings the stream had defined before it.
    struct Position {
        std::size_t offset = 0;
        std::uint32_t definitions = 0;
    };
    Position position() const { return {static_cast<std::size_t>(next - start), definitions}; }
    // Goes back to a position that the reader has passed.
    void seek(Position to) {
        next = start + to.offset;
        definitions = to.definitions;
    }
    // Everything read so far, from the first byte, and the place of a view into it.
    std::string_view bytes() const { return {reinterpret_cast<const char*>(start), static_cast<std::size_t>(end - start)}; }
    std::size_t offsetOf(std::string_view inBytes) const {
        return inBytes.empty() ? 0 : static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(inBytes.data()) - start);
    }

    // True when the next four bytes exist and are the magic; consumes them.
    bool readMagic();

    // Every read checks that its bytes exist, and throws when they do not. Where holdsLongestToken()
    // is true before a token byte, the reads of that token may leave the checks out (CHECKED false):
    // no token, whatever its bytes, reads past the end then.
    template <bool CHECKED = true>
    std::uint8_t readByte() {
        return *take<CHECKED>(1, "Could not read byte");
    }
    template <bool CHECKED = true>
    std::uint16_t readShort() {
        return abx::bigEndian16(take<CHECKED>(2, "Could not read short"));
    }
    template <bool CHECKED = true>
    std::string_view readString() {
        return takeString<CHECKED>(abx::bigEndian16(take<CHECKED>(2, "Could not read unsigned short")), "Could not read string");
    }
    // Equal strings come back as the same view, even when the stream defined one twice.
    template <bool CHECKED = true>
    std::string_view readInternedString() {
        return internedStrings[readInternedIndex<CHECKED>()];
    }
    // The same read, giving the table index of the first entry equal to the string: equal strings
    // give equal indices.
    template <bool CHECKED = true>
    std::uint32_t readInternedIndex() {
        const std::uint16_t index = readShort<CHECKED>();
        // The table may hold more entries than an index can reach: the marker is checked first.
        return index != abx::NEW_STRING_MARKER && index < definitions ? canonical[index].first : readUnknownIndex(index);
    }
    // The same read, with the string's bytes as well, taken from the one record that gives the
    // index (the definition's own bytes, equal to the entry's).
    struct InternedName {
        std::uint32_t index;
        std::string_view text;
    };
    template <bool CHECKED = true>
    InternedName readInternedName() {
        const std::uint16_t index = readShort<CHECKED>();
        if (index != abx::NEW_STRING_MARKER && index < definitions) {
            const Definition& definition = canonical[index];
            return {definition.first, {bytesOf(definition), definition.length}};
        }
        const std::uint32_t first = readUnknownIndex(index);
        return {first, internedStrings[first]};
    }
    template <bool CHECKED = true>
    std::string_view readBytes() {
        return takeString<CHECKED>(readShort<CHECKED>(), "Could not read bytes");
    }
    // The next count bytes; throws message when fewer are left.
    template <bool CHECKED = true>
    std::string_view readRun(std::size_t count, const char* message) {
        return takeString<CHECKED>(count, message);
    }

    // Whether the longest token (abx::LONGEST_TOKEN) fits in the bytes held after the position.
    bool holdsLongestToken() const { return static_cast<std::size_t>(end - next) >= abx::LONGEST_TOKEN; }

    // The payload that follows a token byte of this data type, as it stands in the stream: nothing
    // for 0, NULL_VALUE, TRUE_VALUE and FALSE_VALUE; the bytes of a string (INTERNED_STRING
    // included: its index is not interpreted) or of a byte array, without their count; the 4 or 8
    // bytes of a number, big-endian. Throws "Unexpected XML type" for types 14 and 15.
    std::string_view readPayload(abx::DataType type);
    // Passes over the same payload, except that a byte array is not read: one that runs past the
    // end of the input ends there, and the next read fails.
    void skipPayload(abx::DataType type);
    // The payload of an ATTRIBUTE value: that of readPayload, except that an INTERNED_STRING is an
    // interned string (a new one joins the table). Throws "Unexpected attribute data type",
    // reading nothing, for types 0, 14 and 15.
    template <bool CHECKED = true>
    std::string_view readAttributeValue(abx::DataType type) {
        return abx::readPayload<CHECKED, abx::PayloadOf::ATTRIBUTE>(*this, type);
    }

    // The bytes held after the position, and, for a cursor that reads ahead of it (NamesAhead),
    // hints that bring in the definition record of an interned string's index or the string's
    // bytes (nothing for the new-string marker or an index beyond the definitions).
    std::span<const unsigned char> unread() const { return {next, end}; }
    void prefetchDefinition(std::uint16_t index) const {
        if (const Definition* definition = heldDefinition(index)) abx::prefetch(definition);
    }
    void prefetchName(std::uint16_t index) const {
        const Definition* definition = heldDefinition(index);
        if (definition == nullptr) return;
        abx::prefetch(bytesOf(*definition));
        if (definition->length > 0) abx::prefetch(bytesOf(*definition) + definition->length - 1);
    }

    // For a reader of bytes in memory: how many of them have been consumed.
    std::size_t offset() const { return position().offset; }

    // Steps back over the byte just read by readByte.
    void unreadByte() { --next; }
    // Passes over up to count bytes; stopping early at the end of input is not an error.
    void skip(std::size_t count);

    // The distinct strings of the stream, as views of the input, in order of first definition.
    abx::InternedStrings internedStrings;

private:
    // The next count bytes, consumed; throws message when fewer are left.
    template <bool CHECKED = true>
    const unsigned char* take(std::size_t count, const char* message) {
        if (CHECKED && static_cast<std::size_t>(end - next) < count) refill(count, message);
        const unsigned char* bytes = next;
        next += count;
        return bytes;
    }
    template <bool CHECKED = true>
    std::string_view takeString(std::size_t count, const char* message) {
        return {reinterpret_cast<const char*>(take<CHECKED>(count, message)), count};
    }
    // Makes count bytes available at next, or throws message.
    void refill(std::size_t count, const char* message);
    [[noreturn]] static void fail(const char* message);
    bool fill(std::size_t count);

    // An index beyond the definitions so far: the new-string marker, whose string is read (and
    // added, the first time it is met), or an error.
    std::uint32_t readUnknownIndex(std::uint16_t index);

    // Per definition of the stream, in order: the index in internedStrings of the string defined,
    // and where the definition's bytes stand (an offset, which holds when the bytes move).
    struct Definition {
        std::size_t offset;
        std::uint32_t first;
        std::uint32_t length;
    };
    std::vector<Definition> canonical;
    const char* bytesOf(const Definition& definition) const { return reinterpret_cast<const char*>(start) + definition.offset; }
    // The record of an index that a cursor ahead has read, not yet the reader (nullptr for the
    // new-string marker or an index beyond every definition).
    const Definition* heldDefinition(std::uint16_t index) const {
        return index != abx::NEW_STRING_MARKER && index < canonical.size() ? &canonical[index] : nullptr;
    }
    std::uint32_t definitions = 0;  // how many of them stand before next
    Extend extend;  // empty for bytes held whole
    const unsigned char* start;
    const unsigned char* next;
    const unsigned char* end;
};

}  // namespace pelorin
