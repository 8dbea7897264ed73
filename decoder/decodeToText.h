// pelorin's conversion: an Android Binary XML stream to indented XML text, in two steps.
#pragma once

#include "AbxReader.h"
#include "CheckedDocument.h"
#include "TextOutput.h"
#include "writeElement.h"
#include "abxOptions.h"

namespace pelorin {

// The first step: checks the whole stream (CheckedDocument) and, with options.xml, that XML 1.0
// can carry it (checkXmlCarries); throws for a stream that cannot be written.
CheckedDocument checkDocument(AbxReader& reader, const abx::ToXmlOptions& options);

// The second step, after the stream has been checked whole: writes the document to `destination`
// as indented XML text, with options.xml as well-formed XML 1.0 behind a declaration. Only the
// destination may throw here, so a stream that fails to decode never reaches the output, and a
// caller opens the output in between. `releaseBefore`, when given, is called every few MiB of the
// stream with the offset before which the stream's bytes are not needed any more (they may still
// be read, as the table's strings are: see AbxReader::internedStrings).
void writeDocument(CheckedDocument& document, const abx::ToXmlOptions& options, const TextOutput::Destination& destination,
                   const ReleaseBefore& releaseBefore = {});

// Both steps, for a caller with nothing to do between them: `destination` is called only once the
// whole stream has been checked.
void decodeToText(AbxReader& reader, const abx::ToXmlOptions& options, const TextOutput::Destination& destination);

}  // namespace pelorin
