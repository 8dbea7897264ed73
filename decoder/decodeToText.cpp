/*
 * Drives both passes over one AbxReader, which the CheckedDocument handed from the first to the
 * second holds by reference.
 */
#include "decodeToText.h"

#include "escapeXml.h"
#include "writeElement.h"

namespace pelorin {

CheckedDocument checkDocument(AbxReader& reader, const abx::ToXmlOptions& options) {
    CheckedDocument document(reader, options.multiRoot, options.xml);
    // The flag only marks a suspicion, so this extra walk may also find nothing to refuse.
    if (document.xmlDoubtful) {
        try {
            checkXmlCarries(document);
        } catch (abx::DecodeError& error) {
            // refuse() throws without an offset; the rethrow passes on the same exception, now
            // with one.
            error.offset = reader.offset();  // within the element named
            throw;
        }
    }
    return document;
}

void writeDocument(CheckedDocument& document, const abx::ToXmlOptions& options, const TextOutput::Destination& destination,
                   const ReleaseBefore& releaseBefore) {
    TextOutput out(destination);
    if (options.xml) out.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    writeElements(document, out, options.xml, releaseBefore);
    // TextOutput has no flushing destructor, so the buffered tail would be lost without this.
    out.flush();
}

void decodeToText(AbxReader& reader, const abx::ToXmlOptions& options, const TextOutput::Destination& destination) {
    CheckedDocument document = checkDocument(reader, options);
    writeDocument(document, options, destination);
}

}  // namespace pelorin
