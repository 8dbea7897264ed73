#include "decodeToText.h"

#include "ElementTree.h"
#include "TextOutput.h"
#include "decodeDocument.h"
#include "writeElement.h"

namespace pelorin {

bool decodeToText(AbxReader& reader, bool multiRoot, const std::function<std::FILE*()>& openOutput) {
    const ElementTree tree = decodeDocument(reader, multiRoot);
    TextOutput out(openOutput());
    writeElement(tree, out);
    return out.flush();
}

}  // namespace pelorin
