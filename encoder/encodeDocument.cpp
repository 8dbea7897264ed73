#include "encodeDocument.h"

#include "AbxStreamWriter.h"
#include "XMLModeParser.h"
#include "XMLParser.h"

namespace vantrel {

EncodedStream encodeDocument(std::string_view text, const abx::FromXmlOptions& options) {
    // Tokens are written as the text is read. The parser outlives the writer, whose table may
    // view names in the parser's entities.
    XMLParser parser(text);
    XMLModeParser xmlParser(text);
    AbxWriter writer;
    writer.startDocument(text.size());  // the stream is rarely larger than the text
    AbxStreamWriter tokens(writer);
    if (options.xml) {
        tokens.parserOffset = [&xmlParser] { return xmlParser.offset(); };
        xmlParser.parseInto(tokens);
    } else {
        parser.skipDeclaration();
        parser.parseInto(tokens);
    }
    tokens.finish(text, options.xml);
    writer.endDocument();
    return writer.release();
}

}  // namespace vantrel
