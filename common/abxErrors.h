// The errors of both conversions, below the decoder and the encoder; include/abx/abx.h hands them on.
#pragma once

#include <stdexcept>

// Marks what a shared libabx exports; everything else in it is hidden.
#if defined(__GNUC__) && !defined(_WIN32)
#define ABX_API __attribute__((visibility("default")))
#else
#define ABX_API
#endif

namespace abx {

// A binary stream that is not a valid document: a broken structure ("Mismatched END_TAG",
// "Invalid magic number", ...) or one cut short ("Could not read byte", ...).
class ABX_API DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// XML text that cannot be converted: malformed ("Mismatched closing tag", "Unclosed element", ...)
// or holding a name, value or text longer than the format allows ("String longer than 65535 bytes").
class ABX_API ParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace abx
