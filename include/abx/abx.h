// The two conversions of pelorin and vantrel, from bytes in memory to bytes in memory. No file is
// read or written here; every failure of a conversion is DecodeError or ParseError (abxErrors.h),
// carrying the message the tools print after "Error: ", or std::bad_alloc.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "abxErrors.h"   // DecodeError and ParseError
#include "abxOptions.h"  // ToXmlOptions and FromXmlOptions

namespace abx {

// The release, as "1.0.0".
ABX_API std::string_view version() noexcept;

// True when the bytes begin with the magic of a stream ("ABX" and a zero byte), the test that
// file(1) makes with abx.magic; nothing after it is looked at.
ABX_API bool isAbx(std::string_view bytes) noexcept;

// pelorin's conversion: an Android Binary XML stream to indented XML text. Typed values come out
// as text; an element's text stands in front of its children. A stream with several top-level
// elements is refused unless multiRoot is set, which wraps them all in one element named "root".
// Throws DecodeError.
ABX_API std::string toXml(std::string_view stream, bool multiRoot = false);
ABX_API std::string toXml(std::string_view stream, const ToXmlOptions& options);

// vantrel's conversion: XML text to an Android Binary XML stream. A leading "<?xml ... ?>",
// comments and whitespace-only text are dropped, every attribute value is written as a string
// (unless options.typesFrom names the stream the text came from), and CDATA sections as text.
// Throws ParseError.
ABX_API std::string fromXml(std::string_view text);
ABX_API std::string fromXml(std::string_view text, const FromXmlOptions& options);

// The same conversions, handing the result to `write` in blocks, in order, instead of returning
// it, so that it is never held twice. `write` is called only once the whole input has converted
// without error: a failed conversion writes nothing.
using Writer = std::function<void(std::string_view)>;
ABX_API void toXml(std::string_view stream, bool multiRoot, const Writer& write);
ABX_API void toXml(std::string_view stream, const ToXmlOptions& options, const Writer& write);
ABX_API void fromXml(std::string_view text, const Writer& write);
ABX_API void fromXml(std::string_view text, const FromXmlOptions& options, const Writer& write);

// Room worth reserving for the text that toXml makes of `streamSize` bytes: a package store's text
// is about twice its stream, and room reserved beyond what is written is never touched.
constexpr std::size_t expectedTextSize(std::size_t streamSize) noexcept { return 3 * streamSize; }

}  // namespace abx
