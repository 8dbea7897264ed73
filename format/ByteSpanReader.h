// Reads the primitives of a binary XML stream from bytes in memory, checking every read against the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "AbxFormat.h"
#include "ByteOrder.h"
#include "abxErrors.h"

namespace abx {

// A cursor over bytes that the caller keeps alive; the views it returns point into them. Every
// read returns a whole value or throws DecodeError with the message of the decoder's reader
// ("Could not read byte", ...), leaving the cursor where it was.
class ByteSpanReader {
public:
    explicit ByteSpanReader(std::string_view bytes) : input(bytes) {}

    std::size_t position() const { return next; }
    bool atEnd() const { return next == input.size(); }

    std::uint8_t readByte() { return static_cast<std::uint8_t>(take(1, "Could not read byte")[0]); }
    // The next byte, left to be read.
    std::uint8_t peekByte() const {
        if (atEnd()) throw DecodeError("Could not read byte");
        return static_cast<std::uint8_t>(input[next]);
    }
    std::uint16_t readShort() { return bigEndian16(bytes(take(2, "Could not read short"))); }
    std::string_view readString() {
        return take(bigEndian16(bytes(take(2, "Could not read unsigned short"))), "Could not read string");
    }
    std::string_view readBytes() { return take(readShort(), "Could not read bytes"); }

    // The payload that follows a token byte of this data type, as it stands in the stream: nothing
    // for 0, NULL_VALUE, TRUE_VALUE and FALSE_VALUE; the bytes of a string (an INTERNED_STRING's
    // index is not interpreted here) or of a byte array, without their count; the 4 or 8 bytes of
    // a number. Throws "Unexpected XML type" for types 14 and 15.
    std::string_view readPayload(DataType type) {
        switch (type) {
        case DataType::NO_TYPE:
        case DataType::NULL_VALUE:
        case DataType::TRUE_VALUE:
        case DataType::FALSE_VALUE: return {};
        case DataType::STRING:
        case DataType::INTERNED_STRING: return readString();
        case DataType::HEX_BYTES:
        case DataType::BASE64_BYTES: return readBytes();
        case DataType::INT:
        case DataType::HEX_INT: return take(4, "Could not read int");
        case DataType::LONG:
        case DataType::HEX_LONG: return take(8, "Could not read long");
        case DataType::FLOAT: return take(4, "Could not read float");
        case DataType::DOUBLE: return take(8, "Could not read double");
        default: throw DecodeError("Unexpected XML type");
        }
    }

private:
    static const unsigned char* bytes(std::string_view view) { return reinterpret_cast<const unsigned char*>(view.data()); }

    std::string_view take(std::size_t count, const char* message) {
        if (input.size() - next < count) throw DecodeError(message);
        const std::string_view taken = input.substr(next, count);
        next += count;
        return taken;
    }

    std::string_view input;
    std::size_t next = 0;
};

}  // namespace abx
