// The two conversions of pelorin and vantrel, from bytes in memory to bytes in memory. No file is
// read or written here; every failure of a conversion is one of the two errors below, carrying
// the message the tools print after "Error: ", or std::bad_alloc.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace abx {

// The release, as "1.0.0".
std::string_view version() noexcept;

// True when the bytes begin with the magic of a stream ("ABX" and a zero byte), the test that
// file(1) makes with abx.magic; nothing after it is looked at.
bool isAbx(std::string_view bytes) noexcept;

// A binary stream that is not a valid document: a broken structure ("Mismatched END_TAG",
// "Invalid magic number", ...) or one cut short ("Could not read byte", ...).
class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// XML text that cannot be converted: malformed ("Mismatched closing tag", "Unclosed element", ...)
// or holding a name, value or text longer than the format allows ("String longer than 65535 bytes").
class ParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// pelorin's conversion: an Android Binary XML stream to indented XML text. Typed values come out
// as text; an element's text stands in front of its children. A stream with several top-level
// elements is refused unless multiRoot is set, which wraps them all in one element named "root".
// Throws DecodeError.
std::string toXml(std::string_view stream, bool multiRoot = false);

// vantrel's conversion: XML text to an Android Binary XML stream. A leading "<?xml ... ?>",
// comments and whitespace-only text are dropped, every attribute value is written as a string,
// and CDATA sections as text. Throws ParseError.
std::string fromXml(std::string_view text);

// The same conversions, handing the result to `write` in blocks, in order, instead of returning
// it, so that it is never held twice. `write` is called only once the whole input has converted
// without error: a failed conversion writes nothing.
using Writer = std::function<void(std::string_view)>;
void toXml(std::string_view stream, bool multiRoot, const Writer& write);
void fromXml(std::string_view text, const Writer& write);

}  // namespace abx
