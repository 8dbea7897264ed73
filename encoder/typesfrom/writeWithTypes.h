// Writes a recorded text with the types, payloads and token places of the stream it came from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "AbxWriter.h"
#include "OriginalStream.h"
#include "RecordedText.h"
#include "matchElements.h"

namespace vantrel {

// Writes the tokens of `text` between the writer's START_DOCUMENT and END_DOCUMENT. Element names
// and the text are written as the plain conversion writes them, and each attribute of an element
// matched with an original one (see matchElements):
//   - with the original's type and payload when the original element has an attribute of that
//     name whose value renders as the text's value;
//   - else with the original attribute's type and the text's value, when the value reads back
//     exactly in that type's text form (see abx::parseValue);
//   - else as a string, as the plain conversion writes every attribute.
// Within a matched element the tokens that the text does not show (whitespace-only TEXT, kinds 0
// and 5 to 14) are written again where they stood among its children, and when its text is
// unchanged, so are its TEXT pieces, in place of the text's. The document's own such tokens,
// before and after the document element, are written again too. With `xml` (a text of the XML
// mode, which shows every run of an element that has text), whitespace-only TEXT of an element
// whose text changed is the text's own.
void writeWithTypes(const RecordedText& text, const OriginalStream& original, const std::vector<ElementMatch>& matches,
                    AbxWriter& writer, bool xml = false);

// An attribute whose value the original's payload does not render: with the original's type
// `type` and the value read back in it, when it reads back exactly (see abx::parseValue; a
// boolean may turn into the other), else as a string. `payload` is room for the value read back.
void writeRetyped(AbxWriter& writer, std::string_view name, abx::DataType type, std::string_view value, std::string& payload);

// One of the original's tokens among an element's children, again: the token byte, then the
// payload as the original holds it (a TEXT's or a string's bytes, an int's 4 bytes, or nothing).
void writeToken(AbxWriter& writer, std::uint8_t token, std::string_view payload);

}  // namespace vantrel
