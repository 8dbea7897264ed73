// The errors of both conversions, below the decoder and the encoder; include/abx/abx.h hands them on.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

// Marks what a shared libabx exports; everything else in it is hidden.
#if defined(__GNUC__) && !defined(_WIN32)
#define ABX_API __attribute__((visibility("default")))
#else
#define ABX_API
#endif

namespace abx {

// A binary stream that is not a valid document: a broken structure ("Invalid magic number", ...)
// or one cut short ("Could not read byte", ...). Where the fault lies: how many bytes of the
// stream had been read when it was found; 0 for a stream that does not begin with the magic, and
// when not known.
class ABX_API DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    DecodeError(const std::string& message, std::size_t atOffset) : std::runtime_error(message), offset(atOffset) {}

    std::size_t offset = 0;
};

// XML text that cannot be converted: malformed ("Mismatched closing tag", "Unclosed element", ...)
// or holding a name, value or text longer than the format allows ("String longer than 65535 bytes").
// Where the fault lies: the line and column (both from 1; the column counts characters, a UTF-8
// sequence as one) and the byte offset from the start of the text; 0, 0, 0 when not known. The
// message of the XML mode names the line and column too; the default mode's does not.
class ABX_API ParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    ParseError(const std::string& message, std::size_t atLine, std::size_t atColumn, std::size_t atOffset)
        : std::runtime_error(message), line(atLine), column(atColumn), offset(atOffset) {}

    std::size_t line = 0;
    std::size_t column = 0;
    std::size_t offset = 0;
};

}  // namespace abx
