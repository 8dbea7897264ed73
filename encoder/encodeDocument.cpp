#include "encodeDocument.h"

#include "AbxStreamWriter.h"
#include "OriginalStream.h"
#include "RecordedText.h"
#include "XMLParser.h"
#include "encodeInStep.h"
#include "matchElements.h"
#include "writeWithTypes.h"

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

EncodedStream encodeDocument(std::string_view text, std::string_view typesFrom) {
    if (std::optional<EncodedStream> unedited = encodeInStep(text, typesFrom)) return std::move(*unedited);
    return encodeMatched(text, typesFrom);
}

EncodedStream encodeMatched(std::string_view text, std::string_view typesFrom) {
    XMLParser parser(text);
    parser.skipDeclaration();
    // The text is compared with the original before anything is written.
    RecordedText recorded;
    recorded.reserve(text.size());
    parser.parseInto(recorded);
    recorded.finish();
    const OriginalStream original(typesFrom);
    const std::vector<ElementMatch> matches = matchElements(recorded, original);
    AbxWriter writer;
    writer.startDocument(typesFrom.size());
    writeWithTypes(recorded, original, matches, writer);
    writer.endDocument();
    return writer.release();
}

}  // namespace vantrel
