// pelorin's conversion: an Android Binary XML stream to indented XML text, in two steps.
#pragma once

#include "AbxReader.h"
#include "CheckedDocument.h"
#include "TextOutput.h"

namespace pelorin {

// The second step, after the stream has been checked whole (CheckedDocument): writes the
// document to `destination` as indented XML text. Only the destination may throw here, so a
// stream that fails to decode never reaches the output, and a caller opens the output in between.
void writeDocument(CheckedDocument& document, const TextOutput::Destination& destination);

// Both steps, for a caller with nothing to do between them: `destination` is called only once the
// whole stream has been checked.
void decodeToText(AbxReader& reader, bool multiRoot, const TextOutput::Destination& destination);

}  // namespace pelorin
