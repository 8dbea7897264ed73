#include "encodeDocument.h"

#include "AbxStreamWriter.h"
#include "XMLParser.h"

namespace vantrel {

EncodedStream encodeDocument(std::string_view text) {
    XMLParser parser(text);
    parser.skipDeclaration();
    // Tokens are written as the text is read.
    AbxWriter writer;
    writer.startDocument(text.size());  // the stream is rarely larger than the text
    AbxStreamWriter tokens(writer);
    parser.parseInto(tokens);
    writer.endDocument();
    return writer.release();
}

}  // namespace vantrel
