#include "decodeToText.h"

#include "ElementTree.h"
#include "TextOutput.h"
#include "decodeDocument.h"
#include "writeElement.h"

namespace pelorin {

void decodeToText(AbxReader& reader, bool multiRoot, const std::function<TextOutput::Destination()>& openOutput) {
    const ElementTree tree = decodeDocument(reader, multiRoot);
    TextOutput out(openOutput());
    writeElement(tree, out);
    out.flush();
}

}  // namespace pelorin
