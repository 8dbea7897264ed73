// The two conversions of pelorin and vantrel, from bytes in memory to bytes in memory. No file is
// read or written here; every failure of a conversion is DecodeError or ParseError (abxErrors.h),
// carrying the message the tools print after "Error: ", or std::bad_alloc.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "abxErrors.h"  // DecodeError and ParseError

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

// vantrel's conversion: XML text to an Android Binary XML stream. A leading "<?xml ... ?>",
// comments and whitespace-only text are dropped, every attribute value is written as a string,
// and CDATA sections as text. Throws ParseError.
ABX_API std::string fromXml(std::string_view text);

// What fromXml keeps of the stream that the text was converted from.
struct FromXmlOptions {
    // That stream's bytes (what vantrel's --types-from reads). Each attribute of an element that
    // matches one of it (by its place among its siblings, like a diff) keeps the original's type
    // and payload when its value is the one the original renders to, takes the original's type
    // when its new value reads back exactly in that type's text form, and is a string otherwise;
    // the tokens the text does not show keep their places. An unedited text gives back the
    // stream's very bytes, for any stream the text can carry. A stream that is not valid throws
    // DecodeError with "Original stream: " in front of the decoder's message.
    std::optional<std::string_view> typesFrom;
};
ABX_API std::string fromXml(std::string_view text, const FromXmlOptions& options);

// The same conversions, handing the result to `write` in blocks, in order, instead of returning
// it, so that it is never held twice. `write` is called only once the whole input has converted
// without error: a failed conversion writes nothing.
using Writer = std::function<void(std::string_view)>;
ABX_API void toXml(std::string_view stream, bool multiRoot, const Writer& write);
ABX_API void fromXml(std::string_view text, const Writer& write);
ABX_API void fromXml(std::string_view text, const FromXmlOptions& options, const Writer& write);

// Room worth reserving for the text that toXml makes of `streamSize` bytes: a package store's text
// is about twice its stream, and room reserved beyond what is written is never touched.
constexpr std::size_t expectedTextSize(std::size_t streamSize) noexcept { return 3 * streamSize; }

}  // namespace abx
