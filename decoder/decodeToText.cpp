#include "decodeToText.h"

#include "walkDocument.h"
#include "writeElement.h"

namespace pelorin {

void writeDocument(CheckedDocument& document, const TextOutput::Destination& destination) {
    TextOutput out(destination);
    ElementWriter writer(document, out);
    walkDocument(document, writer);
    out.flush();
}

void decodeToText(AbxReader& reader, bool multiRoot, const TextOutput::Destination& destination) {
    CheckedDocument document(reader, multiRoot);
    writeDocument(document, destination);
}

}  // namespace pelorin
