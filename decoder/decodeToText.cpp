#include "decodeToText.h"

#include "ElementTree.h"
#include "TextOutput.h"
#include "decodeDocument.h"
#include "escapeXml.h"
#include "writeElement.h"

namespace pelorin {

void decodeToText(AbxReader& reader, const abx::ToXmlOptions& options,
                  const std::function<TextOutput::Destination()>& openOutput) {
    const ElementTree tree = decodeDocument(reader, options.multiRoot);
    if (options.xml) checkXmlCarries(tree);
    TextOutput out(openOutput());
    if (options.xml) out.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    writeElement(tree, out, options.xml);
    out.flush();
}

}  // namespace pelorin
