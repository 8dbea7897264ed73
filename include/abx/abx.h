// The two conversions of pelorin and vantrel, from bytes in memory to bytes in memory. No file is
// read or written here; every failure of a conversion is one of the two errors below, carrying
// the message the tools print after "Error: ", or std::bad_alloc.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace abx {

// The release, as "1.0.0".
std::string_view version() noexcept;

// A binary stream that is not a valid document: a broken structure ("Mismatched END_TAG",
// "Invalid magic number", ...) or one cut short ("Could not read byte", ...).
class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// XML text that cannot be converted: malformed ("Mismatched closing tag", "Unclosed element", ...)
// or holding a name, value or text longer than the format allows ("String longer than 65535 bytes").
// Where the fault lies: the line and column (both from 1; the column counts characters, a UTF-8
// sequence as one) and the byte offset from the start of the text; 0, 0, 0 when not known. The
// message of the XML mode names the line and column too; the default mode's does not.
class ParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    ParseError(const std::string& message, std::size_t atLine, std::size_t atColumn, std::size_t atOffset)
        : std::runtime_error(message), line(atLine), column(atColumn), offset(atOffset) {}

    std::size_t line = 0;
    std::size_t column = 0;
    std::size_t offset = 0;
};

// How toXml writes the text. multiRoot: as pelorin's -mr, several top-level elements are kept in
// one element named "root". xml: as pelorin's --xml, well-formed XML 1.0 for XML tools and editors
// (a declaration first; '&', '<', '>' and quotes escaped), and a stream that XML cannot carry (a
// control byte, bytes that are not UTF-8, a name that is no XML name) is refused with a DecodeError.
struct ToXmlOptions {
    bool multiRoot = false;
    bool xml = false;
};

// How fromXml reads the text. xml: as vantrel's --xml, the text is read as an XML 1.0 parser reads
// it (references and entities decoded, DOCTYPE and processing instructions passed over, nothing
// fetched) and every error names its line and column.
struct FromXmlOptions {
    bool xml = false;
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

// The conversions with their options.
std::string toXml(std::string_view stream, const ToXmlOptions& options);
void toXml(std::string_view stream, const ToXmlOptions& options, const Writer& write);
std::string fromXml(std::string_view text, const FromXmlOptions& options);
void fromXml(std::string_view text, const FromXmlOptions& options, const Writer& write);

}  // namespace abx
