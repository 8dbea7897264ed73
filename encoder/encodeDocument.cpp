#include "encodeDocument.h"

#include "AbxStreamWriter.h"
#include "XMLParser.h"

namespace vantrel {

namespace {

// Tokens are written as the text is read.
void encodeWith(std::string_view text, AbxWriter& writer) {
    XMLParser parser(text);
    parser.skipDeclaration();
    writer.startDocument();
    AbxStreamWriter tokens(writer);
    parser.parseInto(tokens);
    tokens.finish();
    writer.endDocument();
}

}  // namespace

void encodeDocument(std::string_view text, const AbxWriter::Destination& destination) {
    AbxWriter writer(destination);
    encodeWith(text, writer);
}

EncodedStream encodeDocument(std::string_view text) {
    AbxWriter writer;
    encodeWith(text, writer);
    return writer.release();
}

}  // namespace vantrel
