// pelorin's XML mode: what a document must hold to be written as well-formed XML 1.0, and the escaping
// of its values and text.
#pragma once

#include <string_view>

#include "CheckedDocument.h"
#include "TextOutput.h"

namespace pelorin {

// Throws abx::DecodeError, naming the element, when a name of the document is not an XML name or
// a string value or text holds what XML 1.0 cannot carry: a control byte other than tab, LF and CR,
// or bytes that are not UTF-8, as a whole or as the XML mode writes it (whitespace kept or dropped,
// text among children in runs). Reads the document through twice more; nothing is written.
void checkXmlCarries(CheckedDocument& document);

// Throws as checkXmlCarries does when XML 1.0 cannot carry the text (or a run of it) of the element.
void refuseUncarried(std::string_view element, std::string_view text);

// Each of the three writes its bytes as they are where `escapes` is false: the caller knows that
// they hold no byte that it would escape (see CheckedDocument::xmlEscapes).

// Writes a value for double quotes: '&', '<' and '"' as entity references; tab, LF and CR as
// character references, which attribute-value normalisation leaves as they are.
void appendEscapedValue(std::string_view value, TextOutput& out, bool escapes = true);

// Writes character data: '&', '<' and '>' as entity references, CR as a character reference (a
// parser reads a CR written as it is as LF), and whitespace at either end as character references,
// which tools that trim or reindent an element's only text leave alone.
void appendEscapedText(std::string_view text, TextOutput& out, bool escapes = true);

// Writes a run of text among an element's children: as appendEscapedText, but whitespace at either
// end as it is.
void appendEscapedRun(std::string_view run, TextOutput& out, bool escapes = true);

}  // namespace pelorin
