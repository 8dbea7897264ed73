// Reads the primitives of a binary XML stream from bytes in memory, checking reads against the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "AbxFormat.h"
#include "ByteOrder.h"
#include "abxErrors.h"
#include "readPayload.h"

namespace abx {

// A cursor over bytes that the caller keeps alive; the views it returns point into them. Every
// read returns a whole value or throws DecodeError with the message of the decoder's reader
// ("Could not read byte", ...), leaving the cursor where it was. Where holdsLongestToken() is true
// before a token byte, the reads of that token may leave the checks out (CHECKED false): no token,
// whatever its bytes, reads past the end then.
class ByteSpanReader {
public:
    explicit ByteSpanReader(std::string_view bytes) : input(bytes) {}

    std::size_t position() const { return next; }
    bool atEnd() const { return next == input.size(); }
    bool holdsLongestToken() const { return input.size() - next >= LONGEST_TOKEN; }

    template <bool CHECKED = true>
    std::uint8_t readByte() {
        return static_cast<std::uint8_t>(take<CHECKED>(1, "Could not read byte")[0]);
    }
    // The next byte, left to be read.
    std::uint8_t peekByte() const {
        if (atEnd()) throw DecodeError("Could not read byte");
        return static_cast<std::uint8_t>(input[next]);
    }
    // Steps back over the byte just read by readByte.
    void unreadByte() { --next; }
    template <bool CHECKED = true>
    std::uint16_t readShort() {
        return bigEndian16(bytes(take<CHECKED>(2, "Could not read short")));
    }
    template <bool CHECKED = true>
    std::string_view readString() {
        return take<CHECKED>(bigEndian16(bytes(take<CHECKED>(2, "Could not read unsigned short"))), "Could not read string");
    }
    template <bool CHECKED = true>
    std::string_view readBytes() {
        return take<CHECKED>(readShort<CHECKED>(), "Could not read bytes");
    }

    // The payload that follows a token byte of this data type (see abx::readPayload); passing over
    // one is reading it.
    template <bool CHECKED = true>
    std::string_view readPayload(DataType type) {
        return abx::readPayload<CHECKED>(*this, type);
    }
    void skipPayload(DataType type) { readPayload(type); }
    // The next count bytes; throws message when fewer are left.
    template <bool CHECKED = true>
    std::string_view readRun(std::size_t count, const char* message) {
        return take<CHECKED>(count, message);
    }

private:
    static const unsigned char* bytes(std::string_view view) { return reinterpret_cast<const unsigned char*>(view.data()); }

    template <bool CHECKED>
    std::string_view take(std::size_t count, const char* message) {
        if (CHECKED && input.size() - next < count) throw DecodeError(message);
        const std::string_view taken(input.data() + next, count);  // in bounds: checked above, or by the guard
        next += count;
        return taken;
    }

    std::string_view input;
    std::size_t next = 0;
};

}  // namespace abx
