// How the two conversions read and write their text, below both codecs; include/abx/abx.h hands them on.
#pragma once

#include <optional>
#include <string_view>

namespace abx {

// How toXml writes the text.
struct ToXmlOptions {
    // As pelorin's -mr: several top-level elements are kept in one element named "root".
    bool multiRoot = false;
    // As pelorin's --xml: well-formed XML 1.0 for XML tools and editors (a declaration first; '&',
    // '<', '>' and quotes escaped), and a stream that XML cannot carry (a control byte, bytes that
    // are not UTF-8, a name that is no XML name) is refused with a DecodeError.
    bool xml = false;
};

// How fromXml reads the text.
struct FromXmlOptions {
    // As vantrel's --xml: the text is read as an XML 1.0 parser reads it (references and entities
    // decoded, DOCTYPE and processing instructions passed over, nothing fetched) and every error
    // names its line and column.
    bool xml = false;
    // The bytes of the stream that the text was converted from (what vantrel's --types-from
    // reads). Each attribute of an element that matches one of it (by its place among its
    // siblings, like a diff) keeps the original's type and payload when its value is the one the
    // original renders to, takes the original's type when its new value reads back exactly in
    // that type's text form, and is a string otherwise; the tokens the text does not show keep
    // their places. An unedited text gives back the stream's very bytes, for any stream the text
    // can carry. A stream that is not valid throws DecodeError with "Original stream: " in front
    // of the decoder's message.
    std::optional<std::string_view> typesFrom;
};

}  // namespace abx
